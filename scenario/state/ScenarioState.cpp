/*
 * Keeps the scenario's state and replay records, each handed to restorable_table with a maker of a
 * fresh one, and answers small questions about timed text and window focus.
 */
#include "scenario/state/ScenarioState.h"

#include <algorithm>

#include "base/installed.h"
#include "base/main_window.h"
#include "host/ui/ui.h"
#include "host/win/win.h"

namespace Script {

ScenarioState& GetScenarioState() {
  static ScenarioState state;
  return ostrel::restorable_table(state, +[] { return ScenarioState{}; });
}

ReplayRecord& GetReplayRecord() {
  static ReplayRecord record;
  return ostrel::restorable_table(record, +[] { return ReplayRecord{}; });
}

bool AnyTimedTextPending(const ScenarioState& s) {
  return std::any_of(s.timedTextEvents.begin(), s.timedTextEvents.end(),
                     [](const TimedTextEvent& e) { return e.due >= 0; });
}

void MakeTimedTextDue(ScenarioState& s) {
  // Fired events stay negative. With the clock at 5, a due time of 8 becomes 5 and one of 3 stays.
  for (TimedTextEvent& e : s.timedTextEvents)
    if (e.due >= 0) e.due = std::min(e.due, s.timedTextClock);
}

void RefreshVariableWindow() {
  if (HWND dialog = GetScenarioState().variableWatchDialog) SendMessageA(dialog, WM_USER, 0, 0);
}

// Without a main window the answer is false, even if no window is active.
bool MainWindowActive() { return g_MainWindow && GetActiveWindow() == g_MainWindow; }

bool OtherWindowActive() {
  const HWND focus = GetFocus();
  return focus && focus != g_MainWindow;
}

}  // namespace Script
