// Units leaving the floor outside the resolution of a use: a valet or an
// enemy whose change left it fallen, the valets whose turn step found them
// fallen, and the release of what a summoned valet was given. Each appends
// whole orders to the turn's outcome list.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/roster/defeat_presentation.h"

namespace ostrel::data {
struct dungeon_extra_t;
}

namespace ostrel::battle::logic {

// The condition a summoned valet wears while it stays, and the hold.
inline constexpr std::int32_t summoned_condition = 0x2400002b;
inline constexpr std::int32_t hold_condition = 0x24000007;

// Strips the unit's own passive map of the entries the condition owns and
// of those without an owner; whether anything went, and the passive kinds
// held before and after.
struct strip_result_t {
  bool removed = false;
  std::vector<std::int32_t> before;
  std::vector<std::int32_t> after;
};
strip_result_t strip_condition(unit::unit_t& unit, std::int32_t condition_id);

// The unit's hold relation ends: its holder (else the relation's first unit)
// loses the hold condition, shown on the order with the option word given.
// A capture and a warp share it.
void release_hold(act::action_t* order, unit::unit_t& unit, std::int32_t option);

// A pending arrival (its place, named kind, origin id and active valets)
// brings the first valet of the roster that can be made: an active valet's
// record is made and its level settled first, an inactive one that may not
// be called is passed over. The one that came wears the summoned condition;
// none when nobody came.
std::shared_ptr<unit::unit_t> valet_step(system_t& world, order_list_t& orders, const data::dungeon_extra_t& pending);
// One valet of a pending arrival onto the floor, with its flash, companion
// panel and line; none when it cannot be made.
std::shared_ptr<unit::unit_t> bring_valet(system_t& world, order_list_t& orders, std::int32_t id,
                                          const data::dungeon_extra_t& pending);
// Takes the saved dungeon record's pending arrival, if any, through the
// valet step (the record no longer holds it afterwards).
std::shared_ptr<unit::unit_t> take_pending_valet(system_t& world, order_list_t& orders);
// The same outside a turn: the arrival's orders play at once.
void play_pending_valet(system_t& world);

// A valet summoned into the party (passive 134) gives up what its summons
// gave it.
void release_summon_passives(unit::unit_t& unit);

// The falls; the focus unit is the first target of the fall's flash, the
// scope the units the orders concern (null: the fallen unit). True.
bool valet_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                  const unit_scope_t* scope);
bool enemy_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                  const unit_scope_t* scope);
// Every enemy that is no boss (type bit 9 clear) falls as the enemy fall
// has it; the orders of all the falls.
order_list_t defeat_all(system_t& world);

// Valets found fallen by a unit's turn step; a valet in a hold leaves it
// first.
void valets_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, const std::vector<unit::unit_t*>& units,
                   const unit_scope_t* scope);

}  // namespace ostrel::battle::logic
