// A condition put on a unit the one way the rules all share, whoever asks:
// the row taken with its removals, a condition put on outside any use (a
// floor's, a passive's, a fall's), the pending phase's conditions on a unit
// entering the floor, and the stream and floor kind their durations read.
// The condition effects add their messages and orders on top
// (effects/conditions/).
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

namespace ostrel::Xorshift {
template <int Bits>
struct xorshift_t;
}

namespace ostrel::battle::logic {

// The turns of a condition read from its row's durations at the level.
inline constexpr std::int32_t row_turns_marker = static_cast<std::int32_t>(0x80000000u);

// The run's stream the durations of conditions draw from.
Xorshift::xorshift_t<32>& duration_stream();
// The world's floor belongs to a dungeon of kind 3, whose durations of class
// 1 may read class 2.
bool kind_3_dungeon(const system_t* world);

// The unit takes the condition for the turns: (added, had it before, has it
// now); the row's removals follow an addition.
struct added_condition_t {
  bool added = false;
  bool had = false;
  bool has_now = false;
};
added_condition_t add_condition_to(unit::unit_t& unit, const info::conditioninf_t& row, std::int32_t turns);
// Removes the condition from the unit; true when it was there, and its id
// joins the removed ones.
bool remove_condition_from(unit::unit_t& unit, std::int32_t id, std::vector<std::int32_t>& removed);

// A condition put on a unit outside any use (a floor's conditions): the
// turns (row_turns_marker: the row's durations at the level) with the
// extra turns and the unit's own rules; no messages or orders.
struct apply_condition_result_t {
  bool changed = false;
};
apply_condition_result_t apply_condition(unit::unit_t& unit, const info::conditioninf_t& row, std::int32_t level,
                                         std::int32_t turns, std::int32_t extra);

// The pending monster phase's conditions on a unit entering the floor: the
// condition records of the phase skill, each with its turns for the unit's
// side. True when any changed the unit.
bool apply_phase_conditions(unit::unit_t& unit);

}  // namespace ostrel::battle::logic
