/*
 * Maps flag numbers to fields of the scenario state, the message settings and the movie-skip
 * value. FlagField finds the storage, Store runs the side effects of a change and then writes, and
 * the public functions decide which numbers they accept before calling it. Skip takes its own
 * path, since Store hands flags 14 and 23 to ToggleSkip. Toggling skip or auto clears the other's
 * switch, then refreshes the buttons and the page-end mark.
 */
#include "scenario/SystemFlags.h"

#include <cstdint>

#include "base/clock.h"
#include "scenario/MessageSettings.h"
#include "scenario/ScenarioState.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/message/ReadRecords.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/message/ButtonBar.h"
#include "ui/list_menu/list_menu.h"

namespace Script {

namespace {

// The field of a flag that is a plain 32-bit switch, or null.
std::int32_t* FlagField(int n) {
  ScenarioState& s = GetScenarioState();
  message_settings_t& m = MessageValues();
  switch (n) {
    case 0: return &s.loadAllowed;
    case 1: return &s.saveAllowed;
    case 2: return &s.titleAllowed;
    case 3: return &s.autoMode;
    case 4: return &s.skipDisabled;
    case 5: return &s.backlogDisabled;
    case 6: return &s.backlogOff;
    case 7: return &s.programClosing;
    case 8: return &s.inputDisabled;
    case 9: return &m.AdvEffectEnable;
    case 10: return &MovieSkipValue();
    case 11: return &s.snapshotHold;
    case 12: return &s.spareSwitch;
    case 13: return &s.screenshotPosting;
    case 14: return &s.skipActive;
    case 15: return &m.MsgSkipLowCancel;
    case 16: return &s.frameRequest;
    case 17: return &s.currentWindow;
    case 18: return &s.faceOnRight;
    case 19: return &s.twoWindowMode;
    case 20: return &s.ctrlSkipOff;
    case 21: return &s.realTimeTimelines;
    case 23: return &s.skipLatched;
    case 24: return &s.ctrlHeldOver;
    case 25: return &s.smallSnapshot;
    default: return nullptr;
  }
}

// Stores the value with the flag's side effects; the old field's value.
void Store(int n, std::int32_t value) {
  ScenarioState& s = GetScenarioState();
  std::int32_t* field = FlagField(n);
  if (!field) return;
  // The cases run before the field is written, so they can still compare old and new: flag 19
  // resets the windows only when the mode changes.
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
      // The field is not written here, because ToggleSkip sets skipLatched and skipActive together
      // and may refuse. Writing 1 to flag 23 while it is 1 does nothing.
      if ((*field == 1) != (value == 1)) ToggleSkip();
      return;
    case 16:
      s.frameRequestCompanion = value;
      break;
    case 19:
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

bool GetSystemFlag(int n) {
  if (n == 22) return GetScenarioState().strictWaitState == -1;
  const std::int32_t* field = FlagField(n);
  return field && *field == 1;
}

bool SetSystemFlag(int n, bool value) {
  // Flags 7 and 15 do have a field; the refusal sits here and not in FlagField, so ResetSystemFlag
  // can still clear them through Store.
  if (n == 7 || n == 15 || n == 22) return false;
  std::int32_t* field = FlagField(n);
  if (!field) return false;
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
  // A latched skip goes off even under a blocking menu, since turning on needs skipLatched to be
  // 0. Latch and active switch can differ: with inputDisabled set, turning skip on gives
  // skipLatched 1 and skipActive 0.
  const bool on = s.skipLatched == 0 && CMenu::NoneBlocking() && !unread_refused;
  s.skipLatched = on ? 1 : 0;
  s.autoMode = 0;
  s.skipActive = (on && !s.inputDisabled && !s.skipDisabled) ? 1 : 0;
  RefreshButtonEnables();
  SyncPageEndMarkMode();
}

void ToggleAuto() {
  ScenarioState& s = GetScenarioState();
  // Under a blocking menu auto ends up off whatever it was, and the skip latch is still cleared.
  s.autoMode = (s.autoMode == 0 && CMenu::NoneBlocking()) ? 1 : 0;
  s.skipLatched = 0;
  if (s.autoMode && CBacklog::GetInstance().IsOpen()) CBacklog::GetInstance().Close();
  RefreshButtonEnables();
  SyncPageEndMarkMode();
}

}  // namespace Script
