// How a fall is shown. The settlement reports its outcomes through
// callbacks; the three front ends here turn them into presentation: into the
// running order while a use is resolved, into whole orders of the turn's
// list outside a use, and the reduced rewards of an enemy a use has beaten.
// Beside them the builders they share: devil points, level changes with the
// skills learned, passed-on conditions and the death order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/roster/defeat.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// The units an order concerns when the caller names them; null means the
// unit the order is about.
using unit_scope_t = std::vector<unit::unit_t*>;

// The callbacks of each front end.
defeat_callbacks_t into_order_callbacks(system_t& world, act::action_t& order, unit::unit_t* user);
defeat_callbacks_t outcome_callbacks(system_t& world, order_list_t& orders, const unit_scope_t* scope, bool quiet);
defeat_callbacks_t enemy_reward_callbacks(system_t& world, act::action_t& order);

// A unit falls while a use is resolved: everything joins the running order.
void push_defeat_into_order(system_t& world, act::action_t& order, unit::unit_t* killer, unit::unit_t& defeated,
                            const info::skillinf_t* row, std::int32_t death_kind, unit::unit_t* user);
// A unit falls outside a use: whole orders, then the death order (aimed at
// the unit when quiet or removed without rewards).
void push_defeat_orders(system_t& world, order_list_t& orders, unit::unit_t* killer, unit::unit_t& defeated,
                        std::int32_t death_kind, const unit_scope_t* scope, std::int32_t order_kind, bool quiet);
// The use's per-target rewards of an enemy it has beaten.
void push_enemy_rewards(system_t& world, act::action_t& order, unit::unit_t* killer, unit::unit_t& enemy,
                        std::int32_t count);

// Devil points shown in the running order (only with an active player) or
// as orders.
void push_dp_into_order(system_t& world, act::action_t& order, std::int32_t amount);
void push_dp_orders(system_t& world, order_list_t& orders, std::int32_t amount, const unit_scope_t* scope);
void push_change_dp(system_t& world, order_list_t& orders, std::int32_t value, const unit_scope_t* scope);

// The skills the unit's master row offers at the new level and not at the
// old one, in slot order.
std::vector<std::int32_t> learned_skills(const unit::unit_t& unit, std::int32_t old_level, std::int32_t new_level);
// The log lines of a level change, and whether a skill was learned.
struct level_lines_t {
  std::vector<basic_string_t> lines;
  bool learned = false;
};
level_lines_t level_lines(const unit::unit_t& unit, const info::level_result_t& result, std::int32_t old_value);
void push_levelup_into_order(act::action_t& order, unit::unit_t& unit, const info::level_result_t& result,
                             std::int32_t old_value, bool flag, unit::unit_t* user);
void push_levelup_orders(order_list_t& orders, unit::unit_t& unit, const info::level_result_t& result,
                         const unit_scope_t* scope, std::int32_t old_value, bool flag);

// Conditions passed on by a fall, shown under a heading line.
void push_conditions_into_order(act::action_t& order, unit::unit_t& defeated, unit::unit_t& receiver,
                                const std::vector<const info::conditioninf_t*>& rows,
                                const std::vector<std::int32_t>& now, const std::vector<std::int32_t>& before);
void push_conditions_orders(order_list_t& orders, unit::unit_t& defeated, unit::unit_t& receiver,
                            const std::vector<const info::conditioninf_t*>& rows, const std::vector<std::int32_t>& now,
                            const std::vector<std::int32_t>& before);

// The death order of a unit, aimed at it; a unit that brought the dark
// lifts it when it was the last to bring it.
void push_dead_to_hide(order_list_t& orders, unit::unit_t& unit, std::int32_t death_kind);

// The dark lifts once no unit that brings it (passive 131) is left on the
// floor: the world forgets it and the screen shows it gone, once. As a whole
// order aimed at the scope's units (none: at nothing), waiting for their
// nodes with `wait`; or inside the running use. True when it lifted.
bool push_dark_show(system_t& world, order_list_t& orders, const unit_scope_t* scope, bool wait);
bool push_dark_so(system_t& world, act::action_t& order);

}  // namespace ostrel::battle::logic
