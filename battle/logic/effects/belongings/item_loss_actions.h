// The party losing items: belongings scattered on the floor around a
// friendly target, equipment dropped, or equipment only taken off; and the
// one way an item of a unit comes to lie on the floor near it, which the
// scatter and a falling carrier's loot share.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "battle/logic/rules.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::driver {
class node_t;
}

namespace ostrel::battle::logic {

// A floor item made for a drop, with the handle of its appearance.
using dropped_object_t = std::pair<std::shared_ptr<unit::litem_t>, std::shared_ptr<driver::node_t>>;
// Puts the item on the cell as a floor object of the row. A cell outside
// the grid is refused (logged): no object.
dropped_object_t put_dropped_item(system_t& world, const info::unitinf_t& row, stratum::point_t cell,
                                  const data::item_t& item);
// The item placed on the first free cell around the unit (from its facing),
// or no object when no cell takes it; the caller keeps the item then.
dropped_object_t drop_near_unit(unit::unit_t& unit, const data::item_t& item);

// An item a unit carried, dropped near it: true when it lies on the floor,
// shown by the order or by the list; false keeps it with the caller.
bool drop_carried_item(act::action_t& order, unit::unit_t& unit, const data::item_t& item);
bool drop_carried_item(orders_t& orders, unit::unit_t& unit, const data::item_t& item);

// Effect type 32: a friendly target's party scatters belongings (p0, or
// p0 to p1, items; below 1 every movable one) on the cells around it.
class drop_items_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Effect type 68: the first friendly target drops its equipment of the
// slots in p0's mask; with p1 and p2 both 0 at most one item, on its cell.
class drop_equip_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 70: a friendly target takes off its equipment of the slots in
// p0's mask, when the chance f0 hits it.
class unequip_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// The AI's check of a scatter row: the candidate counts when it stands, is
// friendly and not meddling, and the party holds a movable item.
std::int32_t drop_items_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

// Takes one piece of the used belongings entry at the slot (the whole
// entry when it is the last); a slot outside the belongings is logged.
void take_used_item(std::int32_t slot);

}  // namespace ostrel::battle::logic
