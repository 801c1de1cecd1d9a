// The queries over the open top-level menus that the window procedure, the
// camp and the scripts use to enable their items and route their keys, and
// the closers of the system-menu layer (the menus opened from the system
// menu or the camp) and of every menu at once.
#pragma once

#include <memory>

#include "system/menu/save_load_menu.h"
#include "system/menu/toplevel.h"

namespace ostrel::system {

bool IsMessageBoxOpen();
// True when the quit question is open.
bool IsQuitBoxOpen();
bool IsSaveLoadMenuOpen();
// A save or load screen that a script opened (without the system-menu flag).
bool IsScriptSaveLoadMenuOpen();
std::shared_ptr<save_load_menu_t> FindScriptSaveMenu();
std::shared_ptr<save_load_menu_t> FindScriptLoadMenu();
// The newest open menu with the system-menu flag, or empty.
std::shared_ptr<toplevel_menu_t> FindSystemLayerMenu();

// Closes every menu of the system-menu layer with `value`; whether it closed any.
bool CloseSystemMenuLayer(int value);
// Closes the newest menu with result 1 until none is open.
void CloseAllTopLevelMenus();

}  // namespace ostrel::system
