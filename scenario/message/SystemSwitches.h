// Setting the system flags (state/SystemFlags.h) with their side effects on
// the windows, the backlog and the read modes, and the skip and auto commands
// that switch those modes.
#pragma once

namespace Script {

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
