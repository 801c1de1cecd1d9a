// Script functions of the scenario's driver: the system flags, the restart
// request, the cancel label of the "Script" process, the timed and strict
// waits with the program clock they read, the scenario variable reset,
// script inclusion and the stop of a loaded game's replay.
#include "base/clock.h"
#include "base/float_cast.h"
#include "scenario/EffectCommands.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/ScriptProcess.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/message/PageEndMark.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"
#include "script/ScriptSource.h"
#include "script_api/ScriptAPI.h"

namespace {

bool SetFlag(std::int32_t n, bool on) { return Script::SetSystemFlag(n, on); }
void ResetFlag(std::int32_t n) { Script::ResetSystemFlag(n); }
bool GetFlag(std::int32_t n) { return Script::GetSystemFlag(n); }

bool IsEffectSkip() { return Script::GetSystemFlag(14) || Script::MessageValues().AdvEffectEnable == 0; }

void FromStartScript() { Script::GetScenarioState().restartRequested = 1; }

void InitVar(bool flag) { Script::InitScenarioVariables(flag, false); }

// Runs the main chunk of another script once; pushes no frame.
bool Include(const char* name) {
  if (!g_ScriptManager) return false;
  return LoadScript(script_source::ScriptPathOr(name).c_str());
}

// A loaded game's replay to its save point ends after the current step.
void InterruptSkip() { Script::GetReplayRecord().replayStop = 1; }

void SetCancelLabel(script::bind::optional<const char*> label) {
  Script::CScriptProcess* top = Script::TopScriptProcess();
  if (!top) return;
  const char* text = label.value_or(nullptr);
  if (text && *text) {
    top->cancelLabel = text;
  } else {
    top->cancelLabel.clear();
    top->cancelInput = 0;
  }
}

const char* GetCancelLabel() {
  Script::CScriptProcess* top = Script::TopScriptProcess();
  return top && !top->cancelLabel.empty() ? top->cancelLabel.c_str() : nullptr;
}

bool IsCancelInput() {
  Script::CScriptProcess* top = Script::TopScriptProcess();
  return top && top->cancelInput != 0;
}

// The windows close at once and the page-end mark hides while the script waits.
void HideForWait() {
  Script::HideWindows(true);
  Script::ShowPageEndMark(false);
}

bool EffectsOff() { return Script::MessageValues().AdvEffectEnable == 0; }

// With an empty name a timed wait of the script driver (0); with a layer's
// name whether its timeline still runs (2), has ended (1) or the layer is
// missing (0).
std::int32_t Wait(const char* name, double seconds, script::bind::optional<bool> clear) {
  HideForWait();
  if (clear.value_or(false)) {
    // The save caption starts again, and the frame takes no snapshot.
    Script::ScenarioState& st = Script::GetScenarioState();
    st.snapshotRequestWord += 0x10000u;
    st.pageText.clear();
  }
  const bool replaying = Script::Replaying();
  if (name && *name) {
    const std::int32_t state = Script::LayerTimelineState(name);
    Script::GetScenarioState().layerWait = state == 2 ? name : "";
    return state;
  }
  Script::ScenarioState& s = Script::GetScenarioState();
  if (replaying) {
    Script::GetReplayRecord().totalQueuedDuration += seconds > 0 ? seconds : 0;
    s.waitMs = 0;
    return 0;
  }
  const double time = EffectsOff() ? 0.0 : seconds;
  s.waitMs = s.skipActive ? 1u : ostrel::saturate_to_uint32(time * 1000.0);
  return 0;
}

// Holds the script driver until the program clock reaches `until`.
void StrictWait(double until, script::bind::optional<bool> skippable_argument) {
  const bool skippable = skippable_argument.value_or(false);
  HideForWait();
  Script::ScenarioState& s = Script::GetScenarioState();
  double end = until;
  if (EffectsOff() || Script::Replaying()) end = 0;
  else if (s.skipActive) end = GetTime() + 0.0001;
  if (!(end > 0)) end = 0;
  s.strictWaitUntil = end;
  s.strictWaitState = !skippable ? 0 : (end > 0 ? 1 : -1);
}

}  // namespace

void script_api::RegisterScenarioFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_SetSystemFlag", SetFlag);
  SCRIPT_FUNCTION(L, "_ResetSystemFlag", ResetFlag);
  SCRIPT_FUNCTION(L, "_GetSystemFlag", GetFlag);
  SCRIPT_FUNCTION(L, "_IsEffectSkip", IsEffectSkip);
  SCRIPT_FUNCTION(L, "_FromStartScript", FromStartScript);
  SCRIPT_FUNCTION(L, "_InitVar", InitVar);
  SCRIPT_FUNCTION(L, "_SetCancelLabel", SetCancelLabel);
  SCRIPT_FUNCTION(L, "_GetCancelLabel", GetCancelLabel);
  SCRIPT_FUNCTION(L, "_IsCancelInput", IsCancelInput);
  SCRIPT_FUNCTION(L, "_wait", Wait);
  SCRIPT_FUNCTION(L, "_strict_wait", StrictWait);
  SCRIPT_FUNCTION(L, "GetTimer", GetTime);
  SCRIPT_FUNCTION(L, "_include", Include);
  SCRIPT_FUNCTION(L, "InterruptSkip", InterruptSkip);
}
