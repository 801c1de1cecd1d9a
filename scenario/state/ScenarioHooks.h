// The table through which the areas above the scenario engine answer it: the
// battle adds its own script functions and tells whether it is shown, the
// shell lends its dialog mode. Every part of the scenario may ask it.
#pragma once

#include <functional>

struct lua_State;

namespace Script {

// What the scenario engine asks of the areas above it; start-up fills every
// entry (and logs any it left on its neutral body). Until then each entry is
// the scenario alone: no battle functions, no dialog mode to switch, no
// battle shown, no dialog holding the program.
struct scenario_hooks_t {
  // The battle's own script functions: run once per Lua state (a marker
  // global remembers it), after the state is made.
  std::function<void(lua_State* L)> bind_to_global;
  // The shell's counted dialog mode, switched on around every message box
  // the save container shows (frames then wait for the box).
  std::function<void(bool on)> enable_dialog_box;
  // A battle exists and is shown under the story (a choice menu then draws
  // its frame over a blurred picture).
  std::function<bool()> battle_shown;
  // The program is in its dialog mode (a modal dialog or the menu bar holds
  // it): the window's messages are not the story's.
  std::function<bool()> dialog_mode;
};
scenario_hooks_t& ScenarioHooks();
// Logs one line per empty entry; how many were empty.
int report_empty(const scenario_hooks_t& hooks);

}  // namespace Script
