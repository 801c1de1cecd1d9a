/*
 * Keeps the slot items of the window's menu in step with the slot directory. RefreshSaveMenus
 * scans the directory if needed, finds the newest normal and automatic slots, clears old default
 * marks and then rewrites the save and load item of each slot. Item texts and greying come from
 * the directory entries, so a changed entry shows up in the menu at the next refresh.
 */
#include "scenario/save/SaveMenus.h"

#include <ctime>

#include "base/installed.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SaveDisk.h"

namespace Script {

namespace {

HMENU& RememberedMenu() {
  static HMENU menu = nullptr;
  // The static initializer registers the callback once, on the first call; the callback forgets
  // the handle, after which a refresh with null does nothing until a menu is given again.
  static const bool registered = (ostrel::on_restore([] { menu = nullptr; }), true);
  (void)registered;
  return menu;
}

// The slot items of a popup lose their default mark.
void ClearDefaultMarks(HMENU popup) {
  for (int group = 0; group < GetMenuItemCount(popup); ++group) {
    HMENU items = GetSubMenu(popup, group);
    for (int i = 0; items && i < GetMenuItemCount(items); ++i) {
      const UINT id = GetMenuItemID(items, i);
      const UINT state = GetMenuState(items, static_cast<UINT>(i), MF_BYPOSITION);
      // GetMenuItemID gives -1 for an item that opens a submenu and 0 for a separator; neither is
      // a slot item. GetMenuState gives -1 when the item cannot be found.
      if (id == static_cast<UINT>(-1) || id == 0 || state == static_cast<UINT>(-1) || !(state & MF_DEFAULT)) continue;
      // ModifyMenuA replaces the item's whole state, so the greyed bit is passed on again. The
      // text is blank until SetSlotMenuItems fills it in.
      ModifyMenuA(items, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | (state & MF_GRAYED), id, "");
    }
  }
}

}  // namespace

int NewestSlotInRange(int first, int end) {
  int newest = -1;
  ULONGLONG time = 0;
  for (int slot = first; slot < end; ++slot) {
    const SaveSlotInfo& entry = GetSaveSlotInfo(slot);
    if (!entry.valid) continue;
    // The test on newest lets the first valid slot win even with a time of 0; the strict
    // comparison keeps the lower slot when times are equal.
    if (newest < 0 || entry.lastWriteTime > time) {
      newest = slot;
      time = entry.lastWriteTime;
    }
  }
  return newest;
}

std::string SlotMenuText(int slot) {
  const SaveSlotInfo& entry = GetSaveSlotInfo(slot);
  if (!entry.valid) return host::text::utf8_to_cp932("データ無し");
  // 10,000,000 steps make a second: a time 864,000,000,000 steps after 1970 gives 86,400, one day.
  // Times before 1970 give 0 instead of wrapping around.
  const std::time_t seconds =
      entry.lastWriteTime > kFileTimeOf1970 ? static_cast<std::time_t>((entry.lastWriteTime - kFileTimeOf1970) / 10000000u) : 0;
  std::tm local{};
  char when[32] = "";
  if (localtime_r(&seconds, &local)) std::strftime(when, sizeof when, "%Y/%m/%d %H:%M:%S", &local);
  std::string text = std::string(when) + " " + std::string(HeaderText(entry.header.saveName));
  text.resize(host::text::cut_at_boundary(text, 1023));
  return text;
}

void SetSlotMenuItems(HMENU menu, int slot, bool isDefault) {
  const std::string text = SlotMenuText(slot);
  const UINT mark = isDefault ? MF_DEFAULT : 0;
  // Slots from 100 on, the automatic ring and the interrupt slot, cannot be saved to from the
  // menu.
  const UINT save = slot < kFirstAutoSlot ? MF_ENABLED : MF_GRAYED;
  ModifyMenuA(menu, static_cast<UINT>(kSaveCommandFirst + slot), MF_BYCOMMAND | MF_STRING | save | mark,
              static_cast<UINT_PTR>(kSaveCommandFirst + slot), text.c_str());
  const UINT load = GetSaveSlotInfo(slot).valid ? MF_ENABLED : MF_GRAYED;
  ModifyMenuA(menu, static_cast<UINT>(kLoadCommandFirst + slot), MF_BYCOMMAND | MF_STRING | load | mark,
              static_cast<UINT_PTR>(kLoadCommandFirst + slot), text.c_str());
}

void RefreshSaveMenus(HMENU menu) {
  HMENU& remembered = RememberedMenu();
  if (menu) remembered = menu;
  if (!remembered) return;
  ScanSaveSlots(false);
  const int newestNormal = NewestSlotInRange(0, kFirstAutoSlot);
  const int newestAuto = NewestSlotInRange(kFirstAutoSlot, kAutoSlotEnd);
  for (int position : {0, 1})
    if (HMENU popup = GetSubMenu(remembered, position)) ClearDefaultMarks(popup);
  for (int slot = 0; slot < kFirstAutoSlot; ++slot) SetSlotMenuItems(remembered, slot, slot == newestNormal);
  // This loop also covers slot 110, but newestAuto is searched in 100-109, so the interrupt save
  // does not take the mark. With no valid slot, newestAuto is -1 and matches none.
  for (int slot = kFirstAutoSlot; slot < kSlotCount; ++slot) SetSlotMenuItems(remembered, slot, slot == newestAuto);
}

}  // namespace Script
