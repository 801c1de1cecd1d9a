// The 26 numbered system flags: engine switches of the scenario that scripts
// and the window's menus read and set by number. Most are fields of
// ScenarioState; 9 and 15 are message settings, 10 a display setting, and 22
// reads the strict-wait state.
#pragma once

namespace Script {

inline constexpr int kSystemFlagCount = 26;

// True when flag n equals 1 (22: the last strict wait was cut short); false
// outside 0 to 25.
bool GetSystemFlag(int n);
// Stores 1 or 0 with the flag's side effects; whether the old value was 1.
// The read-only flags (7, 15, 22) and numbers outside 0 to 25 store nothing
// and answer false; 14 and 23 run the skip command when the value changes and
// answer false.
bool SetSystemFlag(int n, bool value);
// The flag's reset value: 1 for 0 and 2, the settings 9 and 10 unchanged,
// the strict-wait state 0 for 22, 0 (with its side effects) for the others.
void ResetSystemFlag(int n);

// The skip and auto commands (F3, F4, the pad, the window's buttons).
void ToggleSkip();
void ToggleAuto();

}  // namespace Script
