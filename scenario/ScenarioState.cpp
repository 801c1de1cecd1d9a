/*
 * Owns the scenario state and the replay record as function-local statics, built on first use and
 * handed to restorable_table with a maker of default values.
 */
#include "scenario/ScenarioState.h"

#include "base/installed.h"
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

void RefreshVariableWindow() {
  if (HWND dialog = GetScenarioState().variableWatchDialog) SendMessageA(dialog, WM_USER, 0, 0);
}

}  // namespace Script
