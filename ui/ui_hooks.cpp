/*
 * Keeps one table of callbacks through which the menus read balloon settings and move the pointer,
 * with thin wrappers that call its entries. The table starts with empty entries and the wrappers
 * call them unconditionally; an empty std::function throws when called, so the table has to be
 * filled before the first wrapper is used.
 */
#include "ui/ui_hooks.h"

#include <algorithm>

#include "base/installed.h"

namespace ui {

namespace {
ui_hooks_t make_ui_hooks() { return {}; }
}  // namespace

ui_hooks_t& UiHooks() {
  static ui_hooks_t hooks = make_ui_hooks();
  return ostrel::restorable_table(hooks, make_ui_hooks);
}

int report_empty(const ui_hooks_t& hooks) {
  return ostrel::report_empty_entries("ui_hooks_t", {{"BalloonEnable", bool(hooks.BalloonEnable)},
                                                     {"BalloonTime", bool(hooks.BalloonTime)},
                                                     {"CursorAutoMove", bool(hooks.CursorAutoMove)},
                                                     {"SetCursorTarget", bool(hooks.SetCursorTarget)},
                                                     {"CursorTargetX", bool(hooks.CursorTargetX)}});
}

void fill_standalone_hooks() {
  ui_hooks_t& h = UiHooks();
  h.BalloonEnable = [] { return true; };
  h.BalloonTime = [] { return 500; };
  h.CursorAutoMove = [] { return false; };
  h.SetCursorTarget = [](int, int) {};
  // -1 reads as no move in progress, which agrees with the SetCursorTarget above that starts none.
  h.CursorTargetX = [] { return -1; };
}

bool BalloonEnable() { return UiHooks().BalloonEnable(); }
int BalloonTime() { return std::max(UiHooks().BalloonTime(), 0); }
bool CursorAutoMove() { return UiHooks().CursorAutoMove(); }
void SetCursorTarget(int x, int y) { UiHooks().SetCursorTarget(x, y); }
int CursorTargetX() { return UiHooks().CursorTargetX(); }

}  // namespace ui
