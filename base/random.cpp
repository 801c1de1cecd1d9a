#include "base/random.h"

#include <cstring>

#include "base/uid.h"

namespace ostrel {

namespace {

// A fresh 128-bit id, so each run starts from another state (an id's zero
// words are drawn again, and an all-zero state would never move).
xorshift128_t fresh_state() {
  const uid128_t id;
  return {id.words[0], id.words[1], id.words[2], id.words[3]};
}

}  // namespace

xorshift128_t game_random = fresh_state();

std::uint32_t xorshift128_t::below(std::uint32_t n) {
  if (n <= 1) return 0;
  constexpr std::uint32_t kMax = 0xFFFFFFFFu;
  for (;;) {
    const std::uint32_t v = next();
    // Rejects the last, incomplete bucket of the 32-bit range.
    if (v / n < kMax / n || kMax % n == n - 1) return v % n;
  }
}

void seed_game_random(const void* seed16) { std::memcpy(&game_random, seed16, sizeof game_random); }

std::int32_t random_range(xorshift128_t& engine, random_range_t range) {
  const std::uint32_t lo = static_cast<std::uint32_t>(range.min) + 0x80000000u;
  const std::uint32_t hi = static_cast<std::uint32_t>(range.max) + 0x80000000u;
  const std::uint32_t span = hi - lo;
  const std::uint32_t offset = span == 0xFFFFFFFFu ? engine.next() : engine.below(span + 1);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(range.min) + offset);
}

std::int32_t random_range_half_open(xorshift128_t& engine, std::int32_t min, std::int32_t max) {
  if (max <= min) return min;
  const std::uint32_t span = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(min) + engine.below(span));
}

std::int32_t random_range(random_range_t range) { return random_range(game_random, range); }

}  // namespace ostrel
