// A weighted random choice that remembers what it chose, so that a unit does
// not repeat the same pick too long in a row nor break off a settled one on a
// single draw. The memory lives in the unit's AI memory and is not saved.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/xorshift.h"

namespace ostrel::battle::logic {

struct choice_memory_t {
  // The value recorded last and how many times in a row.
  std::uint8_t last = 0;
  std::int32_t streak = 0;
  // The program-wide epoch when the history began, the choices recorded
  // since, and per value the count at which it was recorded last.
  std::uint32_t stamp = 0;
  std::int32_t count = 0;
  std::map<std::uint8_t, std::int32_t> history;
};

struct weighted_option_t {
  double weight = 0.0;
  std::uint8_t value = 0;
};

// The program-wide epoch that renews the histories of the choice memories.
// TODO: the turn code advances it when it defines what starts a new epoch;
// until then histories are never renewed.
std::uint32_t& choice_epoch();

// Options of no positive weight are dropped; none left gives `fallback`
// (nothing recorded), one left is recorded and returned without a draw.
// Otherwise the engine moves on one step and the draws come from its state
// before that step: the options by weight (then value), larger first, one
// draw over the total. With a streak behind it, a weak pick (share below
// one half) that repeats the last value is drawn again without that value
// when the streak is long enough for its band; a strong pick (above one
// half) that breaks off the last value gives way to it when the history
// says the last value ruled long enough. The result is recorded.
std::uint8_t weighted_choice(choice_memory_t& memory, Xorshift::xorshift_t<64>& engine,
                             std::vector<weighted_option_t> options, std::uint8_t fallback);

}  // namespace ostrel::battle::logic
