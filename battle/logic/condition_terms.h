// Whether a condition takes on a unit and for how long: the row's fields,
// applicability, resistance and the chance rolls, the duration with its
// side and companion adjustments (in saturating arithmetic, so an endless
// condition stays endless), wear of the weapons, the copy rule and the
// message of a change. The effect classes that add, copy, cure or show
// conditions call these.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

namespace ostrel::Xorshift {
template <int Bits>
struct xorshift_t;
}

namespace ostrel::battle::logic {

inline constexpr std::int32_t any_condition = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t condition_hold = 0x24000007;
inline constexpr std::int32_t condition_doubled = 0x24000008;
inline constexpr std::int32_t condition_wear = 0x24000014;
// A duration of this many turns has no end.
inline constexpr std::int32_t endless_turns = 32767;

// ---- the condition row ----

std::array<std::int32_t, 3> removal_ids(const info::conditioninf_t& row);
// The two ids a reflected condition becomes; the first is not 0 for a
// reflectable condition.
std::array<std::int32_t, 2> reflection_ids(const info::conditioninf_t& row);
bool is_reflectable(const info::conditioninf_t& row);
std::uint8_t condition_flags_50(const info::conditioninf_t& row);
std::uint8_t condition_flags_51(const info::conditioninf_t& row);
// Copyable between units of the same side, or of different sides.
bool is_copyable(const info::conditioninf_t& row, bool same_side);

// The class index for durations: 2 with hostile bit 1, 1 with another
// hostile bit, else 0; class 1 reads class 2 when the row asks for it on
// floors of dungeon kind 3.
std::int32_t duration_class(std::uint32_t type, const info::conditioninf_t& row, bool dungeon_kind_3);
struct duration_pair_t {
  std::int32_t min = 0;
  std::int32_t max = 0;
};
// The row's (minimum, maximum) for the level (0 or 1) and class; an endless
// count reads as the largest integer.
duration_pair_t duration_pair(const info::conditioninf_t& row, std::int32_t level, std::int32_t class_index);
// The row's turns: the pair's value, or a draw between them (inclusive)
// from the duration stream when they differ.
std::int32_t row_turns(const info::conditioninf_t& row, std::int32_t level, std::int32_t class_index,
                       Xorshift::xorshift_t<32>& duration_stream);

// The target is on the user's side for the side bytes: friendly to a
// friendly user, party bit 1 to such a user, else hostile.
bool on_users_side(const unit::unit_t& user, const unit::unit_t& target);
struct turn_rule_t {
  std::int32_t extra = 0;
  bool same_side = false;
  // The doubling condition on a target that is not friendly.
  bool doubles = false;
  // A companion whose memory has joined this turn loses one turn.
  bool joined_companion = false;
  // No user: no side byte is added.
  bool no_user = false;
};
// The turns after the extra turns, the side byte, doubling and the
// companion rule. Every sum saturates, so no duration wraps into the past
// and an endless one stays endless.
std::int32_t adjusted_turns(std::int32_t turns, const info::conditioninf_t& row, const turn_rule_t& rule);

// ---- whether it takes ----

// The condition can be put on the target at all.
bool applicable(const unit::unit_t& user, const unit::unit_t& target, const info::conditioninf_t& row);
struct resistance_t {
  bool immune = false;
  double rate = 0.0;
};
// The target's passive-3 entries for the condition, once per count, for
// the class index; one of 1 or more makes it immune.
resistance_t resistance_of(const unit::unit_t& target, const info::conditioninf_t& row, std::int32_t class_index);
// The chance of the effect record (near and far chances): the near one when
// the far one is NaN or the target touches the user's area grown by one.
// 1 at 100 or more; 0 when it takes (sure, or a draw of the target side's
// condition stream); -1 when not.
std::int32_t condition_chance_roll(const unit::unit_t& user, const unit::unit_t& target,
                                   const info::conditioninf_t& row, float near_chance, float far_chance);
// The same for a chance taken as it is (an attack-borne condition).
std::int32_t inflict_chance_roll(const unit::unit_t& target, double chance);
// The chance and resistance decision. With `roll_only`, the roll alone
// decides; else immunity comes before the roll, a friendly target that
// already has a bad condition may shake it off, and a roll of 0 leaves the
// resistance to one draw.
bool takes(const unit::unit_t& user, const unit::unit_t& target, const info::conditioninf_t& row, bool roll_only,
           const std::function<std::int32_t()>& chance_roll);

// ---- wear and messages ----

// Every weapon the unit wears above the lowest level loses one level; true
// when any was worn. The names of the worn weapons go to `worn`.
bool wear_weapons(unit::unit_t& target, const std::function<void(const data::item_t&)>& worn);
// The base message of a condition (added: base, else base + 1); 0 none.
std::int32_t condition_message_base(std::int32_t condition_id);

}  // namespace ostrel::battle::logic
