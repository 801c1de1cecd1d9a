// What the menus need of the shell above them: the menu settings of the
// subkey "main", read every frame because the preference pages change them,
// and the automatic pointer movement. Start-up fills every entry (and logs
// any it left empty); the wheel setting is the input layer's.
#pragma once

#include <functional>

namespace ui {

struct ui_hooks_t {
  std::function<bool()> BalloonEnable;
  std::function<int()> BalloonTime;  // milliseconds; a negative value counts as 0
  std::function<bool()> CursorAutoMove;
  // Starts a smooth move of the pointer to (x, y) in client pixels; (-1, -1)
  // cancels a move in progress.
  std::function<void(int x, int y)> SetCursorTarget;
  // The target's x of a move in progress (negative: none).
  std::function<int()> CursorTargetX;
};

ui_hooks_t& UiHooks();
// Logs one line per empty entry; how many were empty.
int report_empty(const ui_hooks_t& hooks);
// Fills the table as the menus run without a shell (a tool, a test, a fuzz
// target): balloons on after 500 ms, no automatic pointer movement.
void fill_standalone_hooks();

bool BalloonEnable();
int BalloonTime();
bool CursorAutoMove();
void SetCursorTarget(int x, int y);
int CursorTargetX();

}  // namespace ui
