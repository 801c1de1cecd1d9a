// The main window's load and save submenus: each slot's item shows the date
// and name of its save, or "データ無し", greyed where it cannot be used, and
// the newest normal and the newest automatic save carry the default mark.
#pragma once

#include <string>

#include "host/base/win_types.h"

namespace Script {

// Refreshes the slot items in the menu (the File popup, a slot popup) and is
// remembered for later calls; null refreshes the menu given last, and
// nothing while none was given.
void RefreshSaveMenus(HMENU menu);
// The valid slot of [first, end) written last (the lowest of equal times);
// -1 when none is valid.
int NewestSlotInRange(int first, int end);
// The item texts and states of one slot's save and load items.
void SetSlotMenuItems(HMENU menu, int slot, bool isDefault);
// "yyyy/mm/dd hh:mm:ss name" for a slot that holds a save, else "データ無し".
std::string SlotMenuText(int slot);

}  // namespace Script
