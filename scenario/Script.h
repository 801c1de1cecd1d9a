// The scenario engine's side of the script host: starting and ending it, and
// entering scripts from the rest of the program.
#pragma once

#include <functional>
#include <string_view>

struct lua_State;

namespace Script {

// What the scenario engine asks of the areas above it; start-up fills every
// entry (and logs any it left empty). Until then the two questions answer
// no: no battle shown, no dialog holding the program.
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

// The global that marks a state on which bind_to_global has run.
inline constexpr const char* kBindMarker = "_ostrel::bind_to_global_for_lua";

// The name of the start script in the scripts folder.
inline constexpr const char* kStartScriptName = "start";

// Creates the script manager and the Lua state, loads "_global", calls the
// global "reload" and, once per run of the program, "init"; registers the
// memory variable names. Does nothing while the host runs. Always true.
bool Startup();
// Ends the host (frames, loaded scripts, Lua state) and empties the variable store.
void Shutdown();

// Starts the host and runs the start script at the label "top". From then on
// the "Script" process of each frame drives the flow.
bool RunStartScript();
// Resets the whole scenario (ending the host) and runs the start script at
// the label "restart": the window's restart command and `_FromStartScript`.
bool RestartFromStartScript();

// The scenario's variables for a new story: the host started, the store
// emptied and the memory variables put back, the game data reset when asked
// (and not skipped), then the scripts' "initialized" with `resetGameData`.
void InitScenarioVariables(bool resetGameData, bool skipGameDataReset);

// The script path of the n-th frame from the top and the label of the top
// frame; null without a host or such a frame.
const char* ScriptFrameScript(unsigned n);
const char* ScriptFrameLabel();

// True for a script name that may come from outside the program's own data (a
// save, a setting): a relative name without "..", so that it stays inside the
// scripts folder.
bool IsSafeScriptName(std::string_view name);

}  // namespace Script

// Replace the current script frame (exec) or push a new one (call) with the
// script at a label; a null script means the current frame's script. Start the
// host when needed.
bool ExecScript(const char* script, const char* label);
bool CallScript(const char* script, const char* label);
