/*
 * Sets and resets numbered system flags, and switches the skip and auto reading modes. Both flag
 * setters filter out the numbers they don't store, then go through Store, which runs a flag's side
 * effects before the new value reaches its field. Flags 14 and 23 are handed to ToggleSkip
 * instead. Skip and auto exclude each other: either toggle clears the other's mode, then refreshes
 * the buttons and the page-end mark.
 */
#include "scenario/message/SystemSwitches.h"

#include <cstdint>

#include "base/clock.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/message/ReadRecords.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/SystemFlags.h"
#include "ui/list_menu/list_menu.h"

namespace Script {

namespace {

// Stores the value with the flag's side effects; the old field's value.
void Store(int n, std::int32_t value) {
  ScenarioState& s = GetScenarioState();
  std::int32_t* field = SystemFlagField(n);
  if (!field) return;
  switch (n) {
    case 4:
      if (value) s.skipLatched = 0;
      break;
    case 5:
      if (s.backlogDisabled == 1 && CBacklog::GetInstance().IsOpen()) CBacklog::GetInstance().Close();
      break;
    case 8:
      if (value) {
        s.autoMode = 0;
        s.skipLatched = 0;
      }
      break;
    case 14:
    case 23:
      // ToggleSkip can only flip, so it runs just when the on state differs: 1 over 1 does
      // nothing. The return bypasses the store below.
      if ((*field == 1) != (value == 1)) ToggleSkip();
      return;
    case 16:
      s.frameRequestCompanion = value;
      break;
    case 19:
      // Compared while the field still holds the old mode, so setting the same mode again doesn't
      // reset the windows.
      if (s.twoWindowMode != value) ResetWindows();
      break;
    case 21:
      if (value) s.timelineStartTime = GetTime();
      break;
    default: break;
  }
  *field = value;
}

}  // namespace

bool SetSystemFlag(int n, bool value) {
  if (n == 7 || n == 15 || n == 22) return false;
  std::int32_t* field = SystemFlagField(n);
  if (!field) return false;
  // Must be read before Store overwrites the field.
  const bool was = *field == 1;
  Store(n, value ? 1 : 0);
  return (n == 14 || n == 23) ? false : was;
}

void ResetSystemFlag(int n) {
  if (n < 0 || n >= kSystemFlagCount || n == 9 || n == 10) return;
  if (n == 22) {
    GetScenarioState().strictWaitState = 0;
    return;
  }
  Store(n, (n == 0 || n == 2) ? 1 : 0);
}

void ToggleSkip() {
  ScenarioState& s = GetScenarioState();
  const bool unread_refused = MessageValues().MsgSkipUnseen == 0 && PageUnread();
  // A set latch, a blocking menu or a refused unread page each give 0; auto mode is cleared even
  // then.
  const bool on = s.skipLatched == 0 && CMenu::NoneBlocking() && !unread_refused;
  s.skipLatched = on ? 1 : 0;
  s.autoMode = 0;
  // Disabled input or skip holds back only the active state; the latch stays 1.
  s.skipActive = (on && !s.inputDisabled && !s.skipDisabled) ? 1 : 0;
  RefreshButtonEnables();
  SyncPageEndMarkMode();
}

void ToggleAuto() {
  ScenarioState& s = GetScenarioState();
  // With a blocking menu open this can only turn auto off.
  s.autoMode = (s.autoMode == 0 && CMenu::NoneBlocking()) ? 1 : 0;
  s.skipLatched = 0;
  if (s.autoMode && CBacklog::GetInstance().IsOpen()) CBacklog::GetInstance().Close();
  RefreshButtonEnables();
  SyncPageEndMarkMode();
}

}  // namespace Script
