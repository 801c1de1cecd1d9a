// The game's shared random engine (a 128-bit xorshift generator) and its
// uniform draws. A floor is rebuilt from its seed when a saved battle is
// restored, so the draws must stay exactly as they are: the standard library's
// distributions would give other numbers from the same seed.
#pragma once

#include <cstdint>

namespace ostrel {

struct xorshift128_t {
  std::uint32_t x, y, z, w;

  std::uint32_t next() {
    const std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
  }
  // A value in [0, n) for n >= 1; n = 1 consumes no draw.
  std::uint32_t below(std::uint32_t n);
};
static_assert(sizeof(xorshift128_t) == 16, "a 16-byte seed is copied onto the state word for word");

// An inclusive range.
struct random_range_t {
  std::int32_t min;
  std::int32_t max;
};

inline constexpr random_range_t random_range_full{0, 2147483647};

// The shared state; filled with fresh random words at start-up.
extern xorshift128_t game_random;

// Copies a 16-byte seed onto x, y, z, w.
void seed_game_random(const void* seed16);

std::int32_t random_range(random_range_t range);
// The same rule on a private copy of a seed.
std::int32_t random_range(xorshift128_t& engine, random_range_t range);
// A value in [min, max) on a private engine: min plus the bounded draw of
// max - min (no draw when the span is 1); min itself for an empty span.
std::int32_t random_range_half_open(xorshift128_t& engine, std::int32_t min, std::int32_t max);

}  // namespace ostrel
