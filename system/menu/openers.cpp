/*
 * Puts the save screen, the load screen or the system menu into the top-level queue, and decides
 * from that queue which of them may open. No open state is kept here: the queue is walked anew on
 * each call, so an answer holds until the next menu opens or closes.
 */
#include "system/menu/openers.h"

#include "scenario/state/SystemFlags.h"
#include "system/menu/queries.h"
#include "system/menu/save_load_menu.h"
#include "system/menu/system_menu.h"

namespace ostrel::system {

namespace {

template <class Screen>
bool open_screen(bool from_script, bool allow_switch) {
  if (IsScriptSaveLoadMenuOpen()) return false;
  // A page of -1 leaves the choice of page to Build.
  auto screen = std::make_shared<Screen>(!from_script, allow_switch, -1, 0);
  // Built before it is queued, so the queue never gets this screen without its menus.
  screen->Build(nullptr);
  OpenTopLevelMenu(screen);
  return true;
}

}  // namespace

bool OpenSaveMenu(bool from_script, bool allow_switch) { return open_screen<save_menu_t>(from_script, allow_switch); }

bool OpenLoadMenu(bool from_script) { return open_screen<load_menu_t>(from_script, false); }

bool IsSystemMenuOpen() {
  for (const auto& menu : TopLevelMenuQueue())
    if (dynamic_cast<system_menu_t*>(menu.get())) return true;
  return false;
}

bool OpenSystemMenu() {
  if (IsSystemMenuOpen()) return false;
  OpenTopLevelMenu(std::make_shared<system_menu_t>());
  return true;
}

bool ToggleSystemMenu() {
  if (IsSystemMenuOpen()) return CloseSystemMenuLayer(0);
  return IsSystemMenuActive() ? OpenSystemMenu() : false;
}

std::shared_ptr<toplevel_menu_t> FindOtherSystemLayerMenu() {
  for (const auto& menu : TopLevelMenuQueue())
    if (menu->system_menu() && !dynamic_cast<system_menu_t*>(menu.get())) return menu;
  return nullptr;
}

bool IsSystemMenuActive() {
  if (IsSystemMenuOpen()) return FindOtherSystemLayerMenu() == nullptr;
  return !Script::GetSystemFlag(7);
}

}  // namespace ostrel::system
