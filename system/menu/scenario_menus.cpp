/*
 * Passes each scenario request on to the function of the same name in ostrel::system and installs
 * that adapter in the scenario's slot; the calls are qualified because a bare name would find the
 * method itself and recurse without end.
 */
#include "system/menu/scenario_menus.h"

#include <memory>

#include "system/menu/openers.h"
#include "system/menu/queries.h"
#include "system/save_load_flow.h"

namespace ostrel::system {

void scenario_menus_t::CloseAllTopLevelMenus() { ostrel::system::CloseAllTopLevelMenus(); }
void scenario_menus_t::OnSaveLoadCommand(int command, int ask, int report) {
  ostrel::system::OnSaveLoadCommand(command, ask, report);
}
bool scenario_menus_t::ToggleSystemMenu() { return ostrel::system::ToggleSystemMenu(); }
bool scenario_menus_t::CloseSystemMenuLayer(int value) { return ostrel::system::CloseSystemMenuLayer(value); }
bool scenario_menus_t::OpenSaveMenu() { return ostrel::system::OpenSaveMenu(false, false); }
bool scenario_menus_t::OpenLoadMenu() { return ostrel::system::OpenLoadMenu(false); }
bool scenario_menus_t::IsSaveLoadMenuOpen() { return ostrel::system::IsSaveLoadMenuOpen(); }
bool scenario_menus_t::IsSystemMenuActive() { return ostrel::system::IsSystemMenuActive(); }

void InstallScenarioScreens() {
  // A service already in the slot stays, so repeated calls change nothing.
  if (!Script::ScenarioScreensSlot().installed())
    Script::ScenarioScreensSlot().install(std::make_shared<scenario_menus_t>());
}

}  // namespace ostrel::system
