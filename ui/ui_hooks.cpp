#include "ui/ui_hooks.h"

#include <algorithm>

namespace ui {

ui_hooks_t& UiHooks() {
  static ui_hooks_t hooks;
  return hooks;
}

bool BalloonEnable() { return UiHooks().BalloonEnable ? UiHooks().BalloonEnable() : true; }
int BalloonTime() { return std::max(UiHooks().BalloonTime ? UiHooks().BalloonTime() : 500, 0); }
bool CursorAutoMove() { return UiHooks().CursorAutoMove ? UiHooks().CursorAutoMove() : false; }
void SetCursorTarget(int x, int y) {
  if (UiHooks().SetCursorTarget) UiHooks().SetCursorTarget(x, y);
}
int CursorTargetX() { return UiHooks().CursorTargetX ? UiHooks().CursorTargetX() : -1; }

}  // namespace ui
