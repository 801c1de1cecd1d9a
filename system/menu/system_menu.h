// The system menu (F6): save, load, the screen mode, the preferences, the
// return to the title, quitting and back, drawn by the grid-menu toolkit
// over the running scene. Its save and load entries open their screens over
// it; it stays open under them.
#pragma once

#include "system/menu/toplevel.h"

namespace ostrel::system {

class system_menu_t : public toplevel_menu_ex {
 public:
  // The entries' values.
  static constexpr int kSave = 1, kLoad = 2, kBack = 3, kScreenMode = 4, kPreferences = 5, kTitle = 6, kQuit = 7;
  // Asks the menu to bring its screen-mode entry up to date.
  static constexpr UINT kScreenModeChanged = 0x455;

  system_menu_t();

  void OnMenuInput(menu2::CMenu2& menu, bool decided, const menu2::Grid* cursor) override;
  bool OnWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
};

}  // namespace ostrel::system
