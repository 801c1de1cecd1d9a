// The system screens as the scenario reaches them (its button bar and its
// reset): the service the system screens install over the scenario's neutral
// ScenarioScreens.
#pragma once

#include "scenario/state/ScenarioScreens.h"

namespace ostrel::system {

class scenario_menus_t : public Script::ScenarioScreens {
 public:
  void CloseAllTopLevelMenus() override;
  void OnSaveLoadCommand(int command, int ask, int report) override;
  bool ToggleSystemMenu() override;
  bool CloseSystemMenuLayer(int value) override;
  bool OpenSaveMenu() override;
  bool OpenLoadMenu() override;
  bool IsSaveLoadMenuOpen() override;
  bool IsSystemMenuActive() override;
};

// Installs scenario_menus_t unless a test installed its own.
void InstallScenarioScreens();

}  // namespace ostrel::system
