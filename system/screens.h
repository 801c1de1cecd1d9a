// The system screens as the shell and the battle reach them: the service
// start-up installs over the neutral system_screens_t.
#pragma once

#include "system/system_screens.h"

namespace ostrel::system {

class screens_t : public system_screens_t {
 public:
  void OnSaveLoadCommand(int command, int ask, int report) override;
  void ConfirmReturnToTitle() override;
  void ConfirmQuit() override;
  bool OpenSystemMenu() override;
  bool ToggleSystemMenu() override;
  bool IsSystemMenuActive() override;
  bool IsSaveLoadMenuOpen() override;
  bool IsMessageBoxOpen() override;
  bool IsQuitBoxOpen() override;
  int TopLevelCount() override;
  bool CanDisguise() override;
  void ToggleDisguise() override;
  int AskQuit() override;
  LRESULT DisguiseWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  int DisguiseShowCommand(int show) override;
  void DisguiseNotify() override;
  bool DrawDisguise() override;
};

// Installs screens_t unless a test installed its own screens, and registers
// the disguise's dialogs.
void InstallSystemScreens();

}  // namespace ostrel::system
