// What the shell and the script functions ask of the preference dialogs and
// pages before they exist: one class whose bodies are neutral (no dialog
// opens, the settings keep their stored values), reached through
// preferences(). The preference pages derive it when they land.
#pragma once

#include <memory>

#include "base/installed.h"
#include "host/base/win_types.h"

namespace ostrel::settings {

class preferences_t {
 public:
  virtual ~preferences_t() = default;

  // ---- Dialogs ----
  // The modal preference dialog on the page of a window command (41011 to 41015).
  virtual void ShowPreferencesDialog(int /*command*/) {}
  // Whether that dialog exists: until it does, its menu item stays grey.
  virtual bool PreferencesDialogExists() { return false; }
  // Dialog 112 after a failed screen-mode switch; the answer 7 quits.
  virtual int ShowDisplayErrorDialog(int /*type*/) { return 0; }

  // ---- The loading dialog's settings page ----
  virtual void DisplayPageProc(HWND /*loading_dialog*/) {}
  // True when the device offers no full-screen mode.
  virtual bool FullScreenModesEmpty() { return false; }
  // The main settings page inside the loading dialog's tab area (null: none).
  virtual HWND CreateMainSettingsPage(HWND /*tab*/, LPARAM /*init*/) { return nullptr; }

  // ---- Settings the shell reads ----
  virtual void LoadDisplaySettings() {}
  // The display setting "HWCursor": the device draws the cursor.
  virtual bool HWCursor() { return false; }
};

inline installed_t<preferences_t>& preferences_slot() {
  static installed_t<preferences_t> slot;
  return slot;
}
inline preferences_t& preferences() { return preferences_slot().get(); }

}  // namespace ostrel::settings
