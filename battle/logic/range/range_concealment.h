// Concealment of companions and enemies that carry an AI record: their
// actor is hidden while the player is far away and shown again when the
// player comes near. A concealed unit holds a conceal token; the
// presentation keeps its actor hidden while the token lives, and every
// order holds only a weak handle to it, so a hide dropped before it plays
// does nothing.
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "battle/logic/rules.h"

namespace ostrel::battle::unit {
struct visibility_context_t;
}  // namespace ostrel::battle::unit

namespace ostrel::battle::logic {

enum : std::int32_t { conceal_keep = 0, conceal_reveal = 1, conceal_hide = 2 };

// What the unit's visibility is to do now: reveal when a pending reveal,
// the first turn or an idle player finds the player within 4 cells;
// conceal when forced or when it was last seen two turns ago or earlier.
// A unit without an AI record is left alone.
std::int32_t concealment_change(unit::npc_unit_t& unit, bool force);

// For a hidable unit: enters it in the watch list and adds the orders that
// reveal or conceal it, as concealment_change decides now.
void update_visibility(unit::npc_unit_t& unit, orders_t& orders, const unit::visibility_context_t& context);
// The same for no one's move: a revealed unit is shown without a flash.
void update_visibility_hide(unit::npc_unit_t& unit, orders_t& orders);

// Conceal as an order; the acting unit may be null.
void push_hide_unit_order(unit::npc_unit_t& unit, orders_t& orders, unit::unit_t* user);
// Reveal as orders (with a short flash of the actor when with_show is set);
// the acting unit may be null.
void push_show_unit(unit::npc_unit_t& unit, orders_t& orders, bool with_show, unit::unit_t* user);
// The same inside a running use, as its sub-orders.
void push_hide_unit_so(unit::npc_unit_t& unit, act::action_t& order);
void push_show_unit_so(unit::npc_unit_t& unit, act::action_t& order, bool with_show);

// The unit and the unit holding it in a hug (when alive), revealed or
// concealed as orders.
void reveal_unit(orders_t& orders, unit::unit_t& unit);
void conceal_unit(orders_t& orders, unit::unit_t& unit);

}  // namespace ostrel::battle::logic
