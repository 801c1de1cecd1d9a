// Units leaving the floor outside the resolution of a use: a valet or an
// enemy whose change left it fallen, the valets whose turn step found them
// fallen, and the release of what a summoned valet was given. Each appends
// whole orders to the turn's outcome list.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/defeat_presentation.h"
#include "battle/logic/rules_hooks.h"

namespace ostrel::battle::logic {

// The condition a summoned valet wears while it stays, and the hold.
inline constexpr std::int32_t summoned_condition = 0x2400002b;
inline constexpr std::int32_t hold_condition = 0x24000007;

// Strips the unit's own passive map of the entries the condition owns and
// of those without an owner; whether anything went, and the passive kinds
// held before.
struct strip_result_t {
  bool removed = false;
  std::vector<std::int32_t> before;
};
strip_result_t strip_condition(unit::unit_t& unit, std::int32_t condition_id);

// A valet summoned into the party (passive 134) gives up what its summons
// gave it.
void release_summon_passives(unit::unit_t& unit);

// The falls; the focus unit is the first target of the fall's flash, the
// scope the units the orders concern (null: the fallen unit). True.
bool valet_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                  const unit_scope_t* scope);
bool enemy_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, unit::unit_t& unit,
                  const unit_scope_t* scope);
// Valets found fallen by a unit's turn step; a valet in a hold leaves it
// first.
void valets_fallen(system_t& world, order_list_t& orders, unit::unit_t& focus, const std::vector<unit::unit_t*>& units,
                   const unit_scope_t* scope);

}  // namespace ostrel::battle::logic
