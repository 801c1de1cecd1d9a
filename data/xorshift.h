// The small seedable generators of the game data and the battle rules, and
// the draws made from them. Their states are saved with the game, so every
// draw here is fixed bit for bit: no standard-library distribution is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/random.h"

namespace ostrel::Xorshift {

template <int Bits>
struct xorshift_t;

// One 32-bit word, shifts (13, 17, 5); a draw is the new state shifted right
// by one: 31 bits.
template <>
struct xorshift_t<32> {
  static constexpr std::uint32_t draw_max = 0x7FFFFFFFu;

  std::uint32_t x = 0;

  void step() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
  }
  std::uint32_t operator()() {
    step();
    return x >> 1;
  }
  // Steps the state n times; 0 does nothing.
  xorshift_t& discard(std::uint64_t n);
  // A double in [0, 1) from two draws.
  double canonical();
};

// One 64-bit word kept as two 32-bit words, low word first; shifts
// (13, 7, 17); a draw is the low word of the new state. A state of 0 stays 0.
template <>
struct xorshift_t<64> {
  static constexpr std::uint32_t draw_max = 0xFFFFFFFFu;

  std::uint32_t lo = 0;
  std::uint32_t hi = 0;

  std::uint64_t state() const { return static_cast<std::uint64_t>(hi) << 32 | lo; }
  void set_state(std::uint64_t s) {
    lo = static_cast<std::uint32_t>(s);
    hi = static_cast<std::uint32_t>(s >> 32);
  }
  void step() {
    hi ^= (hi << 13) | (lo >> 19);
    lo ^= lo << 13;
    lo ^= (lo >> 7) | (hi << 25);
    hi ^= hi >> 7;
    hi ^= (hi << 17) | (lo >> 15);
    lo ^= lo << 17;
  }
  std::uint32_t operator()() {
    step();
    return lo;
  }
  xorshift_t& discard(std::uint64_t n);
  // State := the first two words of a fresh 128-bit id (first word high).
  void seed_random();
  double canonical();
  // Two draws over the full unsigned 64-bit range, the first one high.
  std::uint64_t draw64();
  // Advances 0 to 12 steps by the program clock (milliseconds) and a
  // program-wide counter, so that engines copied from one seed drift apart.
  void stir();
};
static_assert(sizeof(xorshift_t<32>) == 4 && sizeof(xorshift_t<64>) == 8, "states are stored as they are");

// The rules' usual draw: the stored engine moves on by one step whatever is
// drawn, and the draws come from the copy taken before that step, so the
// next use starts from a known state.
template <int Bits>
xorshift_t<Bits> copy_then_step(xorshift_t<Bits>& stored) {
  const xorshift_t<Bits> copy = stored;
  stored.step();
  return copy;
}

// An entry of a weighted list: a weight and the value a pick returns.
template <class V>
struct weighted_entry_t {
  double weight;
  V value;
};

// p >= 1 is true and p <= 0 false without a draw; otherwise one canonical
// draw u and the result p > u.
bool chance(xorshift_t<64>& g, double p);

// One canonical draw scaled by the total, walked down the entries; a draw
// past the end (rounding, or a total above the sum) gives the last entry.
// An empty list gives null without a draw.
template <class V, int Bits>
const V* pick_weighted(xorshift_t<Bits>& g, std::span<const weighted_entry_t<V>> list, double total) {
  if (list.empty()) return nullptr;
  double u = g.canonical() * total;
  for (const auto& e : list) {
    if (e.weight >= u) return &e.value;
    u -= e.weight;
  }
  return &list.back().value;
}

template <class V>
const V* pick_weighted_total(xorshift_t<64>& g, std::span<const weighted_entry_t<V>> list) {
  double total = 0.0;
  for (const auto& e : list) total += e.weight;
  return pick_weighted(g, list, total);
}

// An int in [low, high] (the bounds in either order of size are taken as
// given: low above high wraps as unsigned offsets do).
std::int32_t uniform_int(random_range_t range, xorshift_t<64>& g);
// The same over the 31-bit draws of the 32-bit engine; the whole range takes
// the two draws of all_bits32.
std::int32_t uniform_int(random_range_t range, xorshift_t<32>& g);
// The program-wide 32-bit engine (the sound's random choices draw from it),
// seeded when the program starts from the first word of a fresh id.
xorshift_t<32>& program_engine();
// An unsigned in [0, n) by rejection over 31-bit draws; n of 0 or 1 gives 0
// without a draw.
std::uint32_t uniform_index32(xorshift_t<32>& g, std::uint32_t n);
// The same over the 64-bit engine's 32-bit draws.
std::uint32_t uniform_index64(xorshift_t<64>& g, std::uint32_t n);
// 32 random bits from two 31-bit draws.
std::uint32_t all_bits32(xorshift_t<32>& g);

}  // namespace ostrel::Xorshift
