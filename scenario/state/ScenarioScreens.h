// What the scenario asks of the system screens above it (the top-level menus,
// the save and load screens and their flows): one class reached through
// GetScenarioScreens(), whose neutral bodies are the scenario on its own (no
// screen open, nothing to close, nothing saved). The system screens derive it
// and start-up installs theirs.
#pragma once

#include "base/installed.h"

namespace Script {

class ScenarioScreens {
 public:
  virtual ~ScenarioScreens() = default;

  // The scenario reset: every system screen and message box closes.
  virtual void CloseAllTopLevelMenus() {}
  // A save or load slot command with its question mode (1 ask, -1 never, 0
  // as the slot decides) and report level.
  virtual void OnSaveLoadCommand(int /*command*/, int /*ask*/, int /*report*/) {}
  // The system menu opens, or its layer closes when one is open; true when
  // either happened.
  virtual bool ToggleSystemMenu() { return false; }
  // Closes the menus of the system-menu layer; whether any closed.
  virtual bool CloseSystemMenuLayer(int /*value*/) { return false; }
  virtual bool OpenSaveMenu() { return false; }
  virtual bool OpenLoadMenu() { return false; }
  virtual bool IsSaveLoadMenuOpen() { return false; }
  virtual bool IsSystemMenuActive() { return false; }
};

inline ostrel::installed_t<ScenarioScreens>& ScenarioScreensSlot() {
  static ostrel::installed_t<ScenarioScreens> slot;
  return slot;
}
inline ScenarioScreens& GetScenarioScreens() { return ScenarioScreensSlot().get(); }

}  // namespace Script
