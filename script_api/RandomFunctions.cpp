// Script functions of random numbers: integers and reals drawn from the
// program's shared engine, and the weighted draw list.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/random.h"
#include "core/util/helpers.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

// {value, weight} pairs, kept until _clearlot.
std::vector<std::pair<std::int32_t, std::int32_t>> g_lots;

// A draw from 0 to 2147483647 of the shared engine.
std::uint32_t Draw() { return static_cast<std::uint32_t>(ostrel::random_range(ostrel::random_range_full)); }

std::int32_t Random(std::int32_t a, std::int32_t b) {
  // Drawn before the cases are told apart, so each call advances the shared engine, even Random(0,
  // 0).
  const std::uint32_t r = Draw();
  // Equal arguments mean a count, not a range: Random(10, 10) gives 0 to 9.
  if (a == b) return a == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::int64_t>(r) % a);
  const std::int32_t lo = std::min(a, b);
  const std::int32_t hi = std::max(a, b);
  // Counted in unsigned arithmetic, since the width of a range can exceed a signed integer. For 3
  // and 7, n is 5, and a draw of 13 gives 3 + 3 = 6. The full 32-bit range wraps n to 0, which
  // must not reach the remainder.
  const std::uint32_t n = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u;
  if (n == 0) return lo;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + r % n);
}

float RandomReal(float a, float b) {
  // Equal arguments scale a draw between 0 and 1 by that value.
  if (a == b) return a * ostrel::random_real(0.0f, 1.0f);
  return ostrel::random_real(std::min(a, b), std::max(a, b));
}

void ClearLot() { g_lots.clear(); }
void SetLot(std::int32_t value, std::int32_t weight) { g_lots.emplace_back(value, weight); }

std::int32_t TotalLot() {
  std::uint32_t total = 0;  // wraps like the 32-bit sum it is
  for (const auto& lot : g_lots) total += static_cast<std::uint32_t>(lot.second);
  return static_cast<std::int32_t>(total);
}

std::int32_t GetLot() {
  const std::int32_t total = TotalLot();
  // Returns before drawing, so the remainder below has a positive divisor.
  if (g_lots.empty() || total <= 0) return -1;
  const std::int32_t r = static_cast<std::int32_t>(Draw() % static_cast<std::uint32_t>(total));
  std::int32_t sum = 0;
  for (const auto& [value, weight] : g_lots) {
    if (weight == 0) continue;
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(weight));
    // The first running sum above r wins: with weights 10, 30 and 60 and r = 35, the sums 10 and
    // 40 pick the second lot.
    if (sum > r) return value;
  }
  return -1;
}

}  // namespace

void script_api::RegisterRandomFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_random", Random);
  SCRIPT_FUNCTION(L, "_frandom", RandomReal);
  SCRIPT_FUNCTION(L, "_clearlot", ClearLot);
  SCRIPT_FUNCTION(L, "_setlot", SetLot);
  SCRIPT_FUNCTION(L, "_totallot", TotalLot);
  SCRIPT_FUNCTION(L, "_getlot", GetLot);
}
