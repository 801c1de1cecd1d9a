// Steps of the rules that belong to parts of the engine not built yet. Each
// entry here is neutral: it makes no orders and changes nothing, so the rules
// that call it already run whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

namespace ostrel::battle::act {
class action_t;
class order_t;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

using order_list_t = std::vector<std::shared_ptr<act::order_t>>;

// Takes the unit's change of the listed conditions into its state.
inline void apply_unit_change(unit::unit_t&, const std::vector<std::int32_t>&) {}
// Writes the unit's change of the listed conditions down as orders.
inline void push_unit_change(order_list_t&, unit::unit_t&, const std::vector<std::int32_t>&, std::uint32_t) {}
// The same inside the running use: the kinds held before and after.
inline void push_unit_change(act::action_t&, unit::unit_t&, const std::vector<std::int32_t>&,
                             const std::vector<std::int32_t>&) {}

}  // namespace ostrel::battle::logic

namespace ostrel::battle::logic {

struct unit_status_t;

// The order in which an attack takes its targets; the list stays as it is.
inline void order_attack_targets(std::vector<unit_status_t*>&, const info::skillinf_t&) {}

// The two target filters over passives 116 and 130: true takes the target
// out of the use (with the caller's argument).
inline bool passive_116_filter(const unit::unit_t&, const unit::unit_t&, std::int32_t) { return false; }
inline bool passive_130_filter(const unit::unit_t&, const unit::unit_t&, std::int32_t) { return false; }

// A target's change of conditions (the ids before and after) written down as
// orders.
inline void push_target_change(unit::unit_t&, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) {}
// A unit's changed state written down as orders after a use.
inline void push_status_change(order_list_t&, unit::unit_t&) {}

struct effect_cells_t;

// The user picks the cells of a use that lets it choose them: true when it
// did (the groups then hold its choice); the area stays as found otherwise.
inline bool choose_use_cells(unit::unit_t&, const info::skillinf_t&, effect_cells_t&) { return false; }

// What the user's passive 112 entries add to a use's order (the effect row
// it shows).
inline void apply_passive_112(unit::unit_t&, const info::skillinf_t&, act::action_t&) {}

// One step of a unit the AI drives (or the player's step command) in the
// direction; the move order it makes joins the list.
inline void ai_step(order_list_t&, unit::unit_t&, std::int32_t, std::int32_t, std::int32_t, bool) {}

// Takes the used item out of the user's belongings at the slot.
inline void take_used_item(unit::unit_t&, std::int32_t) {}

// Drops an item a unit carried onto the floor near it: true when it lies
// there (the order, or the list, shows the drop); false keeps it carried.
inline bool drop_carried_item(act::action_t&, unit::unit_t&, const data::item_t&) { return false; }
inline bool drop_carried_item(order_list_t&, unit::unit_t&, const data::item_t&) { return false; }

}  // namespace ostrel::battle::logic
