// How the window, the camp and the scripts open the system menu and the save
// and load screens, and which of them may open now.
#pragma once

#include <memory>

#include "system/menu/toplevel.h"

namespace ostrel::system {

// False (nothing opens) while a script-opened save or load screen is open.
// A screen opened by a script leaves the system menu's layer alone.
bool OpenSaveMenu(bool from_script, bool allow_switch);
bool OpenLoadMenu(bool from_script);
// False when a system menu is already open.
bool OpenSystemMenu();
// Closes the system menu's layer when a system menu is open, else opens one
// when that may be done now.
bool ToggleSystemMenu();
bool IsSystemMenuOpen();
// The first open menu of the system menu's layer other than the system menu.
std::shared_ptr<toplevel_menu_t> FindOtherSystemLayerMenu();
// With a system menu open: whether it is alone in its layer; without one:
// whether the program is not closing.
bool IsSystemMenuActive();

}  // namespace ostrel::system
