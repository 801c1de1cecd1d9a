// The pick-up of lying items: the automatic pick-up of a unit's turn, and
// what the main node's floor step shares with it (the objects a step passes
// by, the key that leaves items lying, the belongings taking an item).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// The automatic pick-up of a unit's turn: the items taken and left, and
// whether another floor object there blocks it.
struct pick_up_t {
  std::vector<std::shared_ptr<unit::litem_t>> picked;
  std::vector<std::shared_ptr<unit::litem_t>> left;
  bool stop = false;
};
pick_up_t auto_pick_up(system_t& world, unit::unit_t& unit);

// Holding it while stepping on an item leaves the item lying (the key that
// also speeds the presentation up).
bool leave_items_held();
// Bit 3 of a floor object's flag byte: the step passes it by.
bool passed_by(const unit::object_t& object);
// Steps 2 and 3 of a pick-up: the belongings take the item (false: it
// stays). The index of the touched entry, -1 when it was the end.
bool take_into_belongings(const unit::unit_t& taker, data::item_t item, std::int32_t& index);
}  // namespace ostrel::battle::logic

namespace ostrel::battle {

// Identifies the items a unit picks up when it has passive 144.
void identify_on_pickup(const unit::unit_t& unit, std::vector<data::item_t>& items);

}  // namespace ostrel::battle
