// What the scene cores ask of the parts of the program above them that exist:
// the shell's settings and cursor, the scenario's skip mode and the script
// host. Start-up fills every entry with the real service; until then (and in
// tests that do not replace them) the entries answer what a core has on its
// own: not paused when inactive, no cursor change, no skip mode, no script
// on the stack, none started. Callers never test an entry. The window, the
// input object and the device are called directly (core/devices.h), the open
// system screens are counted by the core itself (core/top_level.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ostrel::core {

struct core_hooks_t {
  // The shell's "PauseInactive" setting: an inactive window pauses the scene.
  std::function<bool()> pause_inactive;
  // The shell's cursor: a scene's request for the cursor mode.
  std::function<void(int mode)> set_cursor_mode;
  // The cursor mode in force (0 without a shell).
  std::function<int()> cursor_mode;

  // The scenario's skip mode, read and switched.
  std::function<bool()> skip_mode;
  std::function<void(bool on)> set_skip_mode;

  // The script host: the names of the scripts on its stack, innermost last;
  // calls a script path at a label (non-zero when the script was started and
  // runs over the next frames); a full garbage collection of its state.
  std::function<std::vector<std::string>()> script_stack;
  std::function<int(const std::string& path, const std::string& label)> call_script;
  std::function<void()> collect_script_garbage;
};

// Every entry with the answer a core has on its own (see above).
core_hooks_t neutral_core_hooks();

// The program's one table; it goes back to neutral_core_hooks() after every test.
core_hooks_t& core_hooks();

// Logs one line per empty entry; answers how many were empty.
int report_empty(const core_hooks_t& hooks);

}  // namespace ostrel::core
