// The start-up settings page of the loading dialog (dialog 129): the screen
// mode, the game pad, the network consent and the update check, each
// written to the registry the moment it changes; the game applies them when
// it starts.
#pragma once

#include <functional>

#include "host/base/win_types.h"

namespace ostrel::settings {

// The shell's update check, a floor above; start-up fills it. Nonzero when
// an update is being installed and the program is to end.
struct settings_hooks_t {
  std::function<int(HWND owner)> RunUpdateCheck;
};
settings_hooks_t& SettingsHooks();
int report_empty(const settings_hooks_t& hooks);

void RegisterMainSettingsDialog();
INT_PTR MainSettingsDialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The page inside the loading dialog.
HWND CreateMainSettingsPage(HWND loading_dialog);

// The pad controls: 1283, 1349 and 1343.
void GamePadPageProc(HWND page);
// The network boxes from "ConnectNetwork" and "AutoUpdate".
void NetworkPageInit(HWND page);

}  // namespace ostrel::settings
