/*
 * Takes the items lying under a unit off the floor and into the item list of the game sections.
 * auto_pick_up scans the unit's area, gives up when another object lies there, and then offers
 * each item found to take_into_belongings; a taken item is erased from the cell index by its
 * serial. world.last_player_cell is the shared state that stops a second attempt on the cell it
 * already names.
 */
#include "battle/logic/pick_up.h"

#include <vector>

#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "core/devices.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "data/passives.h"

namespace ostrel::battle::logic {

namespace {

// Bit 3 of a floor object's flag byte: the step passes it by.
constexpr std::size_t kObjectFlagByte = 71;
constexpr std::uint8_t kIgnoredFlag = 0x08;
constexpr std::int32_t kPassiveIdentifyPickUp = 144;
// An item row with this flag changes the cached passives when carried.
constexpr std::size_t kItemFlagByte = 0x44;
constexpr std::uint8_t kPassiveItemFlag = 0x40;

}  // namespace

bool leave_items_held() { return core::fast_forward_held(); }

bool passed_by(const unit::object_t& object) {
  return (row_field<std::uint8_t>(object.data, kObjectFlagByte) & kIgnoredFlag) != 0;
}

bool take_into_belongings(const unit::unit_t& taker, data::item_t item, std::int32_t& index) {
  index = -1;
  if (item.single() && item.holder != 0) return false;
  data::item_list_t& list = data::game_sections().items.get_for_update();
  if (list.can_add(item) != 0) return false;
  const auto at = list.add(item);
  // When add returns the end, the item still counts as taken: index stays -1, and the
  // identification and the passive check below are skipped.
  if (at == list.end()) return true;
  if (taker.has_passive(kPassiveIdentifyPickUp)) {
    // identify_on_pickup works on a vector, so the entry goes through a one-element copy and is
    // written back into the list.
    std::vector<data::item_t> one{*at};
    identify_on_pickup(taker, one);
    *at = one.front();
  }
  index = static_cast<std::int32_t>(at - list.begin());
  if (item.master && (row_field<std::uint8_t>(item.master, kItemFlagByte) & kPassiveItemFlag) != 0)
    data::invalidate_passives();
  return true;
}

pick_up_t auto_pick_up(system_t& world, unit::unit_t& unit) {
  pick_up_t out;
  std::vector<std::shared_ptr<unit::litem_t>> found;
  bool blocked = false;
  world.cell_index.any_in(unit.area, [&](const cell_index_t::object_ptr& object) {
    if (auto item = std::dynamic_pointer_cast<unit::litem_t>(object)) {
      found.push_back(std::move(item));
      return false;
    }
    if (object && !passed_by(*object)) blocked = true;
    return blocked;
  });
  if (blocked) {
    out.stop = true;
    return out;
  }
  if (found.empty()) return out;
  // Without the main node the run is ending: the items stay.
  if (world.main_node.expired()) {
    out.stop = true;
    return out;
  }
  const std::int32_t cell = stratum::to_grid_no({unit.area.x0, unit.area.y0});
  if (cell == world.last_player_cell) return out;
  // Recorded before any item is tried, so items left by the held key or a refusal are not offered
  // again while this cell stays recorded.
  world.last_player_cell = cell;
  const bool held = leave_items_held();
  for (const auto& item : found) {
    std::int32_t index = -1;
    if (!held && take_into_belongings(unit, item->item, index)) {
      world.cell_index.erase_serial(item->serial);
      out.picked.push_back(item);
    } else {
      out.left.push_back(item);
    }
  }
  return out;
}

}  // namespace ostrel::battle::logic

namespace ostrel::battle {

void identify_on_pickup(const unit::unit_t& unit, std::vector<data::item_t>& items) {
  if (!unit.has_passive(144)) return;
  for (data::item_t& item : items) {
    if (item.identified()) continue;
    if (!item.single()) data::identify_kind(item.id);
    // An item with id 0 keeps its flags; otherwise the unidentified bit is cleared as the
    // identified one is set.
    if (item.id != 0) item.flags = (item.flags & ~data::item_t::kUnidentified) | data::item_t::kIdentified;
  }
}

}  // namespace ostrel::battle
