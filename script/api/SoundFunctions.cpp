// Script functions of the sound family whose services exist: the weighted
// draw list (its draw waits for the shared random engine).
#include <cstdint>
#include <utility>
#include <vector>

#include "script/ScriptAPI.h"
#include "script/ScriptBinding.h"

namespace {

// {value, weight} pairs, kept until _clearlot.
std::vector<std::pair<std::int32_t, std::int32_t>> g_lots;

void ClearLot() { g_lots.clear(); }
void SetLot(std::int32_t value, std::int32_t weight) { g_lots.emplace_back(value, weight); }
std::int32_t TotalLot() {
  std::uint32_t total = 0;  // wraps like the 32-bit sum it is
  for (const auto& lot : g_lots) total += static_cast<std::uint32_t>(lot.second);
  return static_cast<std::int32_t>(total);
}

}  // namespace

void script_api::RegisterSoundFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_clearlot", ClearLot);
  SCRIPT_FUNCTION(L, "_setlot", SetLot);
  SCRIPT_FUNCTION(L, "_totallot", TotalLot);
}
