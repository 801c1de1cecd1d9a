// What follows on the battle state when a unit falls: experience and level
// changes for the player and the valets, youriki, devil points, conditions
// passed on, and the result record when the player falls. Nothing here
// builds presentation: every outcome worth showing goes to one of the
// callbacks, and the caller decides whether it becomes part of the running
// order or orders of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"
#include "data/master_tables.h"
#include "interface/command.h"

namespace ostrel::battle::logic {

// The eight outcomes of one fall. The front ends fill all eight; the
// settlement never checks for an empty one.
struct defeat_callbacks_t {
  // A unit on the floor gained experience.
  std::function<void(unit::unit_t& gainer, unit::unit_t& defeated, std::int32_t amount)> on_exp;
  // A valet's youriki rose (the valet's race id).
  std::function<void(std::int32_t valet_id, unit::unit_t& defeated, std::int32_t count)> on_youriki;
  // The enemy's pending reward value was paid.
  std::function<void(unit::unit_t& defeated, std::int32_t amount)> on_reward;
  // Devil points are granted.
  std::function<void(std::int32_t amount)> on_dp;
  // A unit on the floor changed level; `first` holds for the first call of
  // one settlement only.
  std::function<void(unit::unit_t& unit, unit::unit_t& defeated, const info::level_result_t& result,
                     std::int32_t old_level, bool first)>
      on_level;
  // An item landed on the floor: the node its appearance is pushed on, and
  // the keep-alive pointer, handed over.
  std::function<void(unit::unit_t& defeated, unit::litem_t& item, const Interface::handle_t& node,
                     std::shared_ptr<void>&& keep)>
      on_drop;
  // Conditions were passed on to the receiver (its sorted ids after and
  // before).
  std::function<void(unit::unit_t& defeated, unit::unit_t& receiver,
                     const std::vector<const info::conditioninf_t*>& rows, const std::vector<std::int32_t>& now,
                     const std::vector<std::int32_t>& before)>
      on_conditions;
  // The defeated unit brings the dark.
  std::function<void()> on_dark;
};

// The balance constants of a fall, read once per run: the experience shares
// (21 the killer's side, 22 the player when another unit killed, 23 valets
// on the floor, 24 valets away), the DP drain (70) and the youriki rolls
// (186).
struct defeat_constants_t {
  double killer_share = 0.5;
  double player_share = 0.5;
  double valet_share = 0.5;
  double absent_share = 0.5;
  double dp_drain = 1.0;
  std::int32_t youriki_rolls = 1;
};
const defeat_constants_t& defeat_constants();
// Forgets them so the next fall reads them again (tests).
void reset_defeat_constants();

// One share of experience: the product truncated, at least 1 when it is
// positive, 0 otherwise (NaN included).
std::int32_t exp_share(double product);

// Splits the experience of a fall among the player and the valets and
// applies their level changes. `first` is cleared after the first level
// report.
void split_exp(system_t& world, unit::unit_t* killer, unit::unit_t& defeated, double amount,
               const decltype(defeat_callbacks_t::on_exp)& on_exp,
               const decltype(defeat_callbacks_t::on_level)& on_level, bool& first);

// The experience a defeated unit gives before the floor's factor: the
// level table's bonus is taken for the level difference (an empty table
// gives 0), the halving count halves it, and the result is at least 1.
double exp_value(double base, std::int32_t level_difference, std::int32_t halving);

// A unit row's experience base (the float at byte 4, "exp_base" in the
// table's schema).
double unit_exp_base(const info::unitinf_t& row);
// The experience a defeated unit gives: its row's experience base at the
// level difference between the unit and the floor (the floor's level serves
// as the reference); 0 without a row.
double defeat_exp_value(system_t& world, const unit::unit_t& unit);

// Youriki for the valets: rolled for every valet on the floor that stands
// (every valet of the saved list for a boss) while any valet is active.
void roll_youriki(system_t& world, unit::unit_t& defeated, bool second,
                  const decltype(defeat_callbacks_t::on_youriki)& on_youriki);

// The enemy's granted reward value, paid once into saved value 3 (capped by
// btConfig 9); a positive rise is reported.
void pay_reward(unit::unit_t& defeated, const decltype(defeat_callbacks_t::on_reward)& on_reward);

// Drops the item on the nearest free cell around the unit (nothing when no
// cell takes it) and reports it.
void drop_near(system_t& world, unit::unit_t& defeated, const data::item_t& item,
               const decltype(defeat_callbacks_t::on_drop)& on_drop);

// A special unit: hostile bit 2, or companion bits 2-3.
bool special_unit(const unit::unit_t& u);

// The marks of a unit row that a fall reads (its byte 0x4B): a treasure
// unit (bit 0) leaves at most one floor item and nothing else; a row with
// the carried-drop bit (bit 1) keeps what it picked up during its fall; an
// item row with the droppable bit (bit 2) is one a treasure unit may leave.
bool treasure_row(const info::unitinf_t* row);
bool keeps_late_carried(const info::unitinf_t* row);
bool droppable_item(const info::unitinf_t* row);

// What a treasure unit leaves: unless it was removed (death kind 6) or its
// row is excluded, a chance of btConfig 152 on the dungeon's treasure
// engine, then one droppable item of the floor by weight (goods, kind 6,
// weighted by btConfig 153).
void drop_treasure(system_t& world, unit::unit_t& defeated, std::int32_t death_kind,
                   const decltype(defeat_callbacks_t::on_drop)& on_drop);

// The floor cell a fall's notes are kept at: the centre of the player's
// area, or of the defeated unit's without a player.
std::uint32_t drop_note_cell(system_t& world, const unit::unit_t& defeated);

// The youkon a fall leaves: the floor's drop chance (second: its second
// field) gives a count, kept in the second dungeon record under the key of
// its running counter plus the count. False when nothing drops.
bool note_youkon_drop(system_t& world, bool boss, bool second, std::uint32_t cell);

// The goods chance of the floor's code (the default for other floors).
double floor_goods_chance(const system_t& world);

// Devil points added at the rate of the value's band, up to the table's
// maximum; the skills newly reached come back with the new value.
struct dp_gain_t {
  std::vector<std::int32_t> skills;
  float value = 0.0f;
  bool changed = false;
};
dp_gain_t add_dp(double amount);

// Devil points drained while a bound valet (its valet flag or passive 134)
// stands on the floor; below 1 point the bound valets come back too.
struct dp_drain_t {
  std::vector<std::shared_ptr<unit::unit_t>> valets;
  float value = 0.0f;
  bool applied = false;
};
dp_drain_t drain_dp(system_t& world);

// The saved result record when the player falls; written once, the player
// is flushed to its actor every time.
void record_defeat_result(system_t& world, unit::unit_t& dying, unit::unit_t* killer, const info::unitinf_t* cause,
                          std::int32_t death_kind);

// Conditions passed on by a fall: every unit of the kind each of the
// defeated unit's passive-125 entries names takes that entry's condition.
void pass_conditions_on(system_t& world, unit::unit_t& defeated,
                        const decltype(defeat_callbacks_t::on_conditions)& on_conditions);

// The death kind of a fall outside any use: at the turn's upkeep, or a unit
// taken off the floor.
inline constexpr std::int32_t fall_death_kind = 3;

// Settles one fall: the killer (or null), the defeated unit, the row of the
// use (or null), the death kind (6: removed without rewards).
void process_defeat(system_t& world, unit::unit_t* killer, unit::unit_t& defeated, const info::skillinf_t* row,
                    std::int32_t death_kind, const defeat_callbacks_t& callbacks);

}  // namespace ostrel::battle::logic
