// The menus' table to the shell, filled for tests that run menus without the
// shell: balloons on after 500 ms, no automatic pointer movement. Start-up
// fills it from the shell's settings; the test main empties it after every
// test.
#pragma once

#include "ui/ui_hooks.h"

namespace test_support {

inline void fill_ui_tables() {
  ui::ui_hooks_t& h = ui::UiHooks();
  h.BalloonEnable = [] { return true; };
  h.BalloonTime = [] { return 500; };
  h.CursorAutoMove = [] { return false; };
  h.SetCursorTarget = [](int, int) {};
  h.CursorTargetX = [] { return -1; };
}

}  // namespace test_support
