// Script functions of the selected item: the one item the scripts work on,
// a selected entry of an item list or an item they made.
#include <climits>
#include <memory>
#include <cstdint>
#include <string>

#include "data/fld.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_rows.h"
#include "data/script_bodies.h"
#include "data/shared_operations.h"
#include "scenario/state/ScriptVariables.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using ostrel::data::item_t;

// The target item for a change: a list entry marks its list changed first,
// also when the change is then refused.
item_t* TargetForUpdate() {
  // A made item takes precedence over a list entry and belongs to no list, so nothing is marked
  // for it.
  ostrel::data::item_selection_t& selection = ostrel::data::item_selection();
  if (!selection.made_item && selection.list) selection.list->get_for_update();
  return ostrel::data::selected_item();
}

bool HasSelectItem() { return ostrel::data::selected_item() != nullptr; }
void UnselectItem() { ostrel::data::unselect_item(); }

// Positions are counted from 1 for the scripts, so index 4 is answered as 5. That leaves 0 free to
// mean a made item or no list selection.
std::int32_t GetSelectItemIndex() {
  const ostrel::data::item_selection_t& selection = ostrel::data::item_selection();
  if (selection.made_item || !selection.list) return 0;
  return static_cast<std::int32_t>(selection.index) + 1;
}

std::int32_t GetSelectItemID() {
  const item_t* item = ostrel::data::selected_item();
  return item ? item->id : 0;
}

// Gives an empty string without a target item. The short and long names differ only in the two
// numbers passed in, 3 and 8 against 5 and 10.
std::string SelectItemName(int weapon_first, int shield_first) {
  item_t* item = ostrel::data::selected_item();
  if (!item) return {};
  return item->name_text(0, weapon_first, shield_first, 3, 8, true, true, false);
}
std::string GetSelectItemShortName() { return SelectItemName(3, 8); }
std::string GetSelectItemLongName() { return SelectItemName(5, 10); }

// The script's form of the flags word: the low byte, the appends 1 and 3 to
// 9 as bits 8 and 10 to 16, the append-2 mark of single items as bit 9, and
// bits 17 to 31.
std::uint32_t ScriptFlagsOf(const item_t& item) {
  // Bits 8 to 16 of the stored word are masked out here and rebuilt below, so a stack item always
  // shows them as zero.
  std::uint32_t out = (item.flags & 0xFFu) | (item.flags & 0xFFFE0000u);
  if (item.single()) {
    if (item.has_append(1)) out |= 1u << 8;
    for (std::int32_t a = 3; a <= 9; ++a) {
      // Append 3 goes to bit 10 and append 9 to bit 16. A single item with low byte 0x05 and
      // appends 1 and 3, without the append-2 mark, gives 0x05 + 0x100 + 0x400 = 0x505.
      if (item.has_append(a)) out |= 1u << (a + 7);
    }
    out |= item.flags & item_t::kAppendMark;
  }
  return out;
}

std::uint32_t GetSelectItemFlags() {
  const item_t* item = ostrel::data::selected_item();
  return item ? ScriptFlagsOf(*item) : 0;
}

// An item without a master row is answered as kind 11, which keeps it apart from 0 for no item at
// all.
std::int32_t GetSelectItemType() {
  const item_t* item = ostrel::data::selected_item();
  if (!item) return 0;
  return item->master ? item->master->kind : 11;
}

// The count field is read only for stack items; a single item is answered as 1 whatever that field
// holds.
std::int32_t GetSelectItemStack() {
  const item_t* item = ostrel::data::selected_item();
  if (!item) return 0;
  return item->single() ? 1 : item->count;
}

double GetSelectItemRot() {
  const item_t* item = ostrel::data::selected_item();
  return item && !item->single() ? item->float_value : 0.0;
}

std::int32_t GetSelectItemLevel() {
  const item_t* item = ostrel::data::selected_item();
  return item && item->single() ? item->level : 0;
}

std::int32_t GetSelectItemOwner() {
  const item_t* item = ostrel::data::selected_item();
  return item && item->single() ? item->holder : 0;
}

// Counts the filled slots of the two, from 0 to 2; a slot is filled when its value is above zero.
std::int32_t GetSelectItemAppends() {
  const item_t* item = ostrel::data::selected_item();
  if (!item || !item->single()) return 0;
  return (item->appends[0] > 0 ? 1 : 0) + (item->appends[1] > 0 ? 1 : 0);
}

// The master row of an id; the "none" number (what QuietNaN converts to)
// means the target item's row.
const ostrel::info::unitinf_t* RowOf(std::int32_t id) {
  // INT32_MIN is therefore reserved and never looked up as an id. The result can be null on both
  // paths, so each caller tests it and answers 0.
  if (id == INT32_MIN) {
    const item_t* item = ostrel::data::selected_item();
    return item ? item->master : nullptr;
  }
  return ostrel::data::find_unit_row(id);
}

std::int32_t GetSelectItemStaticFlags(std::int32_t id) {
  const ostrel::info::unitinf_t* row = RowOf(id);
  return row ? ostrel::data::selected_item_static_flags(row) : 0;
}

std::int32_t GetSelectItemStackInit(std::int32_t id) {
  const ostrel::info::unitinf_t* row = RowOf(id);
  return row ? ostrel::data::selected_item_stack_init(row) : 0;
}

std::int32_t GetSelectItemStackLimit(std::int32_t id) {
  const ostrel::info::unitinf_t* row = RowOf(id);
  return row ? ostrel::data::selected_item_stack_limit(row) : 0;
}

// Only kinds 7 to 9 can take appends: two when bit 0x08 of flags68 is set, otherwise one.
std::int32_t GetSelectItemAppendsLimit(std::int32_t id) {
  const ostrel::info::unitinf_t* row = RowOf(id);
  if (!row || row->kind < 7 || row->kind > 9) return 0;
  return (row->flags68 & 0x08) != 0 ? 2 : 1;
}

bool SetSelectItemStack(std::int32_t count) {
  // The target is fetched before the count is checked, which is why a refused change still marks
  // the list.
  item_t* item = TargetForUpdate();
  if (!item || count <= 0 || item->single()) return false;
  // The count is cut to the master row's limit: asking for 120 with a limit of 99 stores 99 and
  // still answers true. Without a master row the count becomes 1, whatever was asked.
  item->count = item->master ? std::min(count, item->master->stack_limit) : 1;
  return true;
}

bool SetSelectItemRot(double value) {
  item_t* item = TargetForUpdate();
  // Narrowed to float first, so the sign test sees the same value that is stored.
  const auto rot = static_cast<float>(value);
  if (!item || rot < 0.0f || item->single()) return false;
  item->float_value = rot;
  return true;
}

// Accepts single items only, matching GetSelectItemLevel, which answers 0 for stacks.
bool SetSelectItemLevel(std::int32_t level) {
  item_t* item = TargetForUpdate();
  if (!item || !item->single()) return false;
  item->level = level;
  return true;
}

bool SetSelectItemFlags(std::int32_t flags) { return ostrel::data::set_selected_item_flags(flags); }

// A new item of an id becomes the target item (the selected entry is let go).
bool MakeItem(std::int32_t id, std::int32_t stack, std::int32_t level, std::int32_t flags) {
  ostrel::data::item_selection_t& selection = ostrel::data::item_selection();
  // The list selection is dropped before the id is looked up, so an unknown id leaves neither a
  // list entry nor a made item selected.
  selection.list = nullptr;
  selection.index = 0;
  const ostrel::info::unitinf_t* row = ostrel::data::find_unit_row(id);
  if (!row) {
    selection.made_item.reset();
    return false;
  }
  // Bits 3 and 4 of the flags hold the identification: flags 0x10 give (16 >> 3) & 3 = 2.
  const int identification = (flags >> 3) & 3;
  // Replacing the pointer destroys the item made before, so pointers to it must not be kept across
  // this call.
  selection.made_item = std::make_unique<item_t>(row, identification);
  item_t& item = *selection.made_item;
  // Only one of the two numbers is used: level for a single item, stack for the rest.
  if (item.single()) {
    item.level = level;
  } else {
    item.count = stack;
  }
  // Works on the current selection, so the new item must already be in place here.
  ostrel::data::set_selected_item_flags(flags);
  // Comes after the flags are applied so that identification 2 has the last word: the unidentified
  // mark is cleared and the identified one set. Items with id 0 are left out.
  if (identification == 2 && item.id != 0) item.flags = (item.flags & ~item_t::kUnidentified) | item_t::kIdentified;
  return true;
}

// The level and appends a weapon or armour found on the floor would have.
bool SetSelectEquipmentAutoLF(std::int32_t floor) {
  item_t* item = TargetForUpdate();
  // Kinds 7 and 8 only; kind 9 is refused although GetSelectItemAppendsLimit allows it appends.
  if (!item || !item->master || (item->master->kind != 7 && item->master->kind != 8)) return false;
  const ostrel::info::floorinf_t* row = ostrel::fld_t<ostrel::info::floorinf_t>::instance().find(floor);
  // The floor is checked before anything is cleared, so an unknown floor leaves the item's level
  // and appends as they were.
  if (!row) return false;
  // The mark, both append slots and the level are cleared together so the roll starts from a plain
  // item and nothing of an earlier roll remains.
  item->flags &= ~item_t::kAppendMark;
  item->appends[0] = 0;
  item->appends[1] = 0;
  item->level = 0;
  const std::int32_t difficulty = Script::GetVar("Difficulty");
  item->roll_equipment(*row, ostrel::data::item_draw_engine(), difficulty);
  return true;
}

}  // namespace

// The strings are the global names scripts call, so changing the spelling of one breaks the
// scripts that use it.
void script_api::RegisterSelectedItemFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "DAT_HasSelectItem", HasSelectItem);
  SCRIPT_FUNCTION(L, "DAT_UnselectItem", UnselectItem);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemID", GetSelectItemID);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemGroup", ostrel::data::selected_item_group);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemIndex", GetSelectItemIndex);
  SCRIPT_FUNCTION(L, "_DAT_GetSelectItemShortName", GetSelectItemShortName);
  SCRIPT_FUNCTION(L, "_DAT_GetSelectItemLongName", GetSelectItemLongName);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemFlags", GetSelectItemFlags);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemType", GetSelectItemType);
  SCRIPT_FUNCTION(L, "_DAT_GetSelectItemStaticFlags", GetSelectItemStaticFlags);
  SCRIPT_FUNCTION(L, "_DAT_GetSelectItemStackInit", GetSelectItemStackInit);
  SCRIPT_FUNCTION(L, "_DAT_GetSelectItemStackLimit", GetSelectItemStackLimit);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemStack", GetSelectItemStack);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemRot", GetSelectItemRot);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemLevel", GetSelectItemLevel);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemOwner", GetSelectItemOwner);
  SCRIPT_FUNCTION(L, "_DAT_GetSelectItemAppendsLimit", GetSelectItemAppendsLimit);
  SCRIPT_FUNCTION(L, "DAT_GetSelectItemAppends", GetSelectItemAppends);
  SCRIPT_FUNCTION(L, "DAT_SetSelectItemStack", SetSelectItemStack);
  SCRIPT_FUNCTION(L, "DAT_SetSelectItemRot", SetSelectItemRot);
  SCRIPT_FUNCTION(L, "DAT_SetSelectItemLevel", SetSelectItemLevel);
  SCRIPT_FUNCTION(L, "DAT_SetSelectItemFlags", SetSelectItemFlags);
  SCRIPT_FUNCTION(L, "DAT_SetSelectEquopmentAutoLF", SetSelectEquipmentAutoLF);
  SCRIPT_FUNCTION(L, "_DAT_MakeItem", MakeItem);
}
