/*
 * Ties flag numbers to the 32-bit values behind them, which are spread over the scenario state,
 * the message settings and the movie skip value. SystemFlagField returns a pointer to the live
 * value, so a write through it takes effect at once, and GetSystemFlag reads through the same
 * pointer. Flag 22 has no such field and is worked out on reading.
 */
#include "scenario/state/SystemFlags.h"

#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"

namespace Script {

std::int32_t* SystemFlagField(int n) {
  ScenarioState& s = GetScenarioState();
  MessageSettings& m = MessageValues();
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

bool GetSystemFlag(int n) {
  // Stands before the lookup, which gives null for 22.
  if (n == 22) return GetScenarioState().strictWaitState == -1;
  const std::int32_t* field = SystemFlagField(n);
  // A field holding 2 reads as false.
  return field && *field == 1;
}

}  // namespace Script
