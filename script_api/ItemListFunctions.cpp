// Script functions of the three item lists: limits and counts, finding and
// selecting entries, erasing, equipping, adding and storing, and the
// player's shortcut slots. A selection whose entry the list no longer has
// (the list shrank since) counts as no selection.
#include <cstdint>
#include <vector>

#include "data/game_sections.h"
#include "data/item.h"
#include "data/master_rows.h"
#include "data/passives.h"
#include "data/script_bodies.h"
#include "data/shared_operations.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using ostrel::data::game_sections;
using ostrel::data::item_list_section;
using ostrel::data::item_t;

// Works on three item lists of the game data, belongings, storage and delivery, which the
// accessors here return by reference. Most operations act on one shared selection: a script first
// selects or finds an entry, then asks a "can" function, which answers with a code, and then calls
// the matching action. SelectedEntry turns that selection into an entry or null and is what the
// erase and equip functions build on. Others, such as EraseItem2, LostItem and the counts, need no
// selection.
item_list_section& Belongings() { return game_sections().items; }
item_list_section& Storage() { return game_sections().strage; }
item_list_section& Delivery() { return game_sections().delivery; }

// The selected list entry (null for a made item, no selection or a stale one).
item_t* SelectedEntry() {
  const ostrel::data::item_selection_t& selection = ostrel::data::item_selection();
  // A non-null result therefore also proves that selection.list is set, which is why callers
  // holding an entry use the list without testing it.
  if (selection.made_item || !selection.list) return nullptr;
  return ostrel::data::selected_item();
}

// ---- Limits and counts ----

std::int32_t GetItemLimit() { return static_cast<std::int32_t>(Belongings().get().limit); }
std::int32_t GetStorageLimit() { return static_cast<std::int32_t>(Storage().get().limit); }
// The limit is kept unsigned: a script's -1 is passed on as 4294967295.
void SetItemLimit(std::int32_t limit) { Belongings().get_for_update().limit = static_cast<std::uint32_t>(limit); }
void SetStorageLimit(std::int32_t limit) { Storage().get_for_update().limit = static_cast<std::uint32_t>(limit); }

// Counts list entries, not quantities. Mode 0 gives 0, modes 1 and 2 filter, and every other
// number, negative ones included, counts the whole list.
std::int32_t GetItemCount(std::int32_t mode) {
  const auto& items = Belongings().get().items;
  if (mode == 0) return 0;
  std::int32_t n = 0;
  for (const item_t& item : items) {
    if (mode == 1) {
      // The shift binds tighter than the mask, so this tests bit 18 of flags72. Entries without a
      // master row are not counted.
      n += item.master && (item.master->flags72 >> 16 & 0x04) != 0 ? 1 : 0;
    } else if (mode == 2) {
      // The condition names what is left out: single items that are held and not sealed. With five
      // entries, one held and one held but sealed, the result is 4.
      n += item.single() && item.holder != 0 && !item.sealed() ? 0 : 1;
    } else {
      ++n;
    }
  }
  return n;
}

std::int32_t GetStorageCount() { return static_cast<std::int32_t>(Storage().get().items.size()); }
std::int32_t GetDeliveryCount() { return static_cast<std::int32_t>(Delivery().get().items.size()); }

// ---- Finding and selecting ----

bool HasIn(item_list_section& list, std::int32_t id) {
  // Id 0 is refused before the search, so an entry whose id is 0 never counts as a match.
  if (id == 0) return false;
  for (const item_t& item : list.get().items) {
    if (item.id == id) return true;
  }
  return false;
}
bool HasItem(std::int32_t id) { return HasIn(Belongings(), id); }
bool HasStorage(std::int32_t id) { return HasIn(Storage(), id); }
bool HasDelivery(std::int32_t id) { return HasIn(Delivery(), id); }

bool SelectItem(std::int32_t position) { return ostrel::data::select_item(Belongings(), position); }
bool SelectStorage(std::int32_t position) { return ostrel::data::select_item(Storage(), position); }
bool SelectDelivery(std::int32_t position) { return ostrel::data::select_item(Delivery(), position); }
bool FindItem() { return ostrel::data::find_item(Belongings()); }
bool FindStorage() { return ostrel::data::find_item(Storage()); }
bool FindDelivery() { return ostrel::data::find_item(Delivery()); }

// ---- Erasing ----

std::int32_t CanEraseItem() {
  const ostrel::data::item_selection_t& selection = ostrel::data::item_selection();
  // SelectedEntry returns null for a made item as well as for no selection, so the made item must
  // be tested first to keep codes 3 and 2 apart.
  if (selection.made_item) return 3;
  item_t* entry = SelectedEntry();
  if (!entry) return 2;
  return selection.list->get().can_erase(*entry);
}

bool EraseItem() {
  item_t* entry = SelectedEntry();
  // Both failing paths drop the selection, so a later call does not run into the same unusable
  // entry.
  if (!entry) {
    ostrel::data::unselect_item();
    return false;
  }
  if (ostrel::data::item_selection().list->get_for_update().erase(*entry, false)) return true;
  ostrel::data::unselect_item();
  return false;
}

bool EraseItem2(std::int32_t id, std::int32_t count) { return ostrel::data::erase_items(id, count); }

void EraseItemDungeon() {
  // The ids are gathered first because erase_items changes the list, which must not happen while
  // the loop is walking it. An id with two entries is gathered twice.
  std::vector<std::int32_t> ids;
  for (const item_t& item : Belongings().get().items) {
    if (item.master && (item.master->flags68 & 0x02) != 0) ids.push_back(item.id);
  }
  for (std::int32_t id : ids) ostrel::data::erase_items(id, INT32_MAX);
}

void LostItem(bool all) {
  // With this result flag set nothing is lost, and the selection is kept too.
  if ((ostrel::data::result_section().flags & 0x200u) != 0) return;
  auto& items = Belongings().get_for_update().items;
  std::erase_if(items, [all](const item_t& item) {
    // Only items whose master row carries this bit can be lost; an entry without a master row
    // stays.
    if (!item.master || (item.master->flags69 & 0x01) == 0) return false;
    // Without "all", a single item that a unit holds is spared, while stacks and unheld items go.
    return all || !(item.single() && item.holder != 0);
  });
  // Erasing shifts the remaining entries, so a selection made earlier might point at a different
  // item.
  ostrel::data::unselect_item();
}

// ---- Equipping ----

std::int32_t CanEquip(std::int32_t unit) {
  const ostrel::data::item_selection_t& selection = ostrel::data::item_selection();
  // The order of the tests decides the code: 2 for nothing selected, 3 for a made item or another
  // list, then kItemNotInList for a stale entry. Only after these does the list judge the unit.
  if (!selection.made_item && !selection.list) return 2;
  if (selection.made_item || selection.list != &Belongings()) return 3;
  item_t* entry = SelectedEntry();
  if (!entry) return ostrel::data::kItemNotInList;
  return Belongings().get().can_equip(*entry, entry, unit);
}

bool Equip(std::int32_t unit) {
  const ostrel::data::item_selection_t& selection = ostrel::data::item_selection();
  if (selection.made_item || selection.list != &Belongings()) return false;
  item_t* entry = SelectedEntry();
  if (!entry) return false;
  Belongings().get_for_update().equip(*entry, unit, false, {});
  // True means that a selected entry of the belongings was handed to equip. The CanEquip test is
  // not repeated here.
  return true;
}

std::int32_t CanUnequip() {
  const ostrel::data::item_selection_t& selection = ostrel::data::item_selection();
  if (selection.made_item) return 3;
  item_t* entry = SelectedEntry();
  if (!entry) return 2;
  return selection.list->get().can_unequip(*entry);
}

bool Unequip() {
  item_t* entry = SelectedEntry();
  if (!entry) return false;
  ostrel::data::item_selection().list->get_for_update();
  // An item nobody holds needs no change, so it also returns true, and the passives are
  // invalidated only when a holder was really removed.
  if (entry->single() && entry->holder != 0) {
    entry->holder = 0;
    ostrel::data::invalidate_passives();
  }
  return true;
}

// ---- Adding and storing ----

std::int32_t CanAddItem() { return ostrel::data::can_add_item(Belongings()); }
bool AddItem() { return ostrel::data::add_item(Belongings()); }
std::int32_t CanAddStorage() { return ostrel::data::can_add_item(Storage()); }
bool AddStorage() { return ostrel::data::add_item(Storage()); }
std::int32_t CanAddDelivery() { return ostrel::data::can_add_item(Delivery()); }
bool AddDelivery() { return ostrel::data::add_item(Delivery()); }

// ---- Shortcuts ----

bool SetShortcut(std::int32_t slot, std::int32_t id, std::int32_t value) {
  ostrel::data::shortcut_block();
  // There are ten slots, 0 to 9.
  if (slot < 0 || slot > 9) return false;
  auto& slots = game_sections().shortcut.get_for_update();
  // Packs two numbers into one slot, the first in the lower 32 bits. Going through uint32 first
  // stops a negative low part from spreading its sign over the upper half. Id 0x10000005 with
  // value 3 gives 0x0000000310000005.
  const auto word = [](std::int32_t low, std::int32_t high) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32;
  };
  // The top byte of the id decides how it is stored: 0x10000005 has kind 0x10.
  const std::uint32_t kind = static_cast<std::uint32_t>(id) >> 24;
  if (id == 0) {
    slots[slot] = 0;
  } else if (kind == 0) {
    slots[slot] = word(id, 0);
  } else if (kind >= 2 && kind <= 8) {
    // For these kinds the slot receives the id of an item built from the unit's row, not the id
    // the script passed. An unknown unit leaves the slot as it was.
    const ostrel::info::unitinf_t* row = ostrel::data::find_unit_row(id);
    if (!row) return false;
    slots[slot] = word(item_t(row, 0).id, 0);
  } else if (kind == 0x10 || kind == 0x12) {
    // Only these two kinds keep the script's value; the other branches store 0 in the upper half.
    slots[slot] = word(id, value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void script_api::RegisterItemListFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_BTL_SetShortcut", SetShortcut);
  SCRIPT_FUNCTION(L, "DAT_EraseItemDungeon", EraseItemDungeon);
  SCRIPT_FUNCTION(L, "DAT_LostItem", LostItem);
  SCRIPT_FUNCTION(L, "DAT_GetItemLimit", GetItemLimit);
  SCRIPT_FUNCTION(L, "DAT_GetStorageLimit", GetStorageLimit);
  SCRIPT_FUNCTION(L, "DAT_SetItemLimit", SetItemLimit);
  SCRIPT_FUNCTION(L, "DAT_SetStorageLimit", SetStorageLimit);
  SCRIPT_FUNCTION(L, "_DAT_GetItemCount", GetItemCount);
  SCRIPT_FUNCTION(L, "DAT_GetStorageCount", GetStorageCount);
  SCRIPT_FUNCTION(L, "DAT_GetDeliveryCount", GetDeliveryCount);
  SCRIPT_FUNCTION(L, "DAT_SelectItem", SelectItem);
  SCRIPT_FUNCTION(L, "DAT_SelectStorage", SelectStorage);
  SCRIPT_FUNCTION(L, "DAT_SelectDelivery", SelectDelivery);
  SCRIPT_FUNCTION(L, "DAT_HasItem", HasItem);
  SCRIPT_FUNCTION(L, "DAT_HasStorage", HasStorage);
  SCRIPT_FUNCTION(L, "DAT_HasDelivery", HasDelivery);
  SCRIPT_FUNCTION(L, "DAT_FindItem", FindItem);
  SCRIPT_FUNCTION(L, "DAT_FindStorage", FindStorage);
  SCRIPT_FUNCTION(L, "DAT_FindDelivery", FindDelivery);
  SCRIPT_FUNCTION(L, "DAT_CanEraseItem", CanEraseItem);
  SCRIPT_FUNCTION(L, "DAT_EraseItem", EraseItem);
  SCRIPT_FUNCTION(L, "DAT_EraseItem2", EraseItem2);
  SCRIPT_FUNCTION(L, "DAT_CanEquip", CanEquip);
  SCRIPT_FUNCTION(L, "DAT_Equip", Equip);
  SCRIPT_FUNCTION(L, "DAT_CanUnequip", CanUnequip);
  SCRIPT_FUNCTION(L, "DAT_Unequip", Unequip);
  SCRIPT_FUNCTION(L, "DAT_CanAddItem", CanAddItem);
  SCRIPT_FUNCTION(L, "DAT_AddItem", AddItem);
  SCRIPT_FUNCTION(L, "DAT_CanAddStorage", CanAddStorage);
  SCRIPT_FUNCTION(L, "DAT_AddStorage", AddStorage);
  // This and the next function are bound straight from the data layer, with no wrapper here.
  SCRIPT_FUNCTION(L, "DAT_CanAllStorage", ostrel::data::can_store_all);
  SCRIPT_FUNCTION(L, "DAT_AllStorage", ostrel::data::store_all);
  SCRIPT_FUNCTION(L, "DAT_CanAddDelivery", CanAddDelivery);
  SCRIPT_FUNCTION(L, "DAT_AddDelivery", AddDelivery);
}
