// The 26 numbered system flags: engine switches of the scenario that scripts
// and the window's menus read and set by number. Most are fields of
// ScenarioState; 9 and 15 are message settings, 10 a display setting, and 22
// reads the strict-wait state. Setting a flag moves the windows above, so the
// setters live with them (message/SystemSwitches.h).
#pragma once

#include <cstdint>

namespace Script {

inline constexpr int kSystemFlagCount = 26;

// True when flag n equals 1 (22: the last strict wait was cut short); false
// outside 0 to 25.
bool GetSystemFlag(int n);
// The field of a flag that is a plain 32-bit switch, or null (22 and numbers
// outside 0 to 25).
std::int32_t* SystemFlagField(int n);

}  // namespace Script
