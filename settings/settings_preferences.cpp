/*
 * Connects the shell's preference interface to the settings code. InstallPreferences puts one
 * object into preferences_slot(), and calls made through preferences() then reach the free
 * functions of this namespace instead of the neutral bodies.
 */
#include "settings/settings_preferences.h"

#include <memory>

#include "base/main_window.h"
#include "platform/d3d/d3d_application.h"
#include "settings/display_settings.h"
#include "settings/pages/pages.h"
#include "settings/preferences.h"
#include "settings/start_page.h"

namespace ostrel::settings {

namespace {

// The settings:: prefix in the bodies matters: the plain name would find the member itself.
class settings_preferences_t final : public preferences_t {
 public:
  void ShowPreferencesDialog(int command) override { settings::ShowPreferencesDialog(command); }
  bool PreferencesDialogExists() override { return true; }
  int ShowDisplayErrorDialog(int type) override { return settings::ShowDisplayErrorDialog(g_MainWindow, type); }
  // The loading dialog's call: the settings and the device parameters only.
  void DisplayPageProc(HWND) override { settings::DisplayPageProc(nullptr); }
  bool FullScreenModesEmpty() override { return settings::FullScreenModesEmpty(); }
  // Before the Direct3D application exists, a null interface is passed on.
  void LoadDisplaySettings() override {
    settings::LoadDisplaySettings(g_D3DApplication ? g_D3DApplication->direct3d : nullptr, g_PresentParameters);
  }
  bool HWCursor() override { return DisplayValues().HWCursor != 0; }
  HWND CreateMainSettingsPage(HWND loading_dialog, LPARAM) override {
    return settings::CreateMainSettingsPage(loading_dialog);
  }
};

}  // namespace

void InstallPreferences() {
  // The first object installed stays, so a repeated call changes nothing.
  if (!preferences_slot().installed()) preferences_slot().install(std::make_shared<settings_preferences_t>());
}

}  // namespace ostrel::settings
