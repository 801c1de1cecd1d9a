// The scenario engine's side of the script host: starting and ending it, and
// entering scripts from the rest of the program.
#pragma once

#include "scenario/state/ScenarioHooks.h"
#include "scenario/state/ScriptFrames.h"

struct lua_State;

namespace Script {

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

}  // namespace Script

// Replace the current script frame (exec) or push a new one (call) with the
// script at a label; a null script means the current frame's script. Start the
// host when needed.
bool ExecScript(const char* script, const char* label);
bool CallScript(const char* script, const char* label);
