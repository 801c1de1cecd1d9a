// Starting and ending the script host, and the entry points into scripts.
#include "scenario/Script.h"

#include <string>
#include <vector>

#include "core/process.h"
#include "core/script_value.h"
#include "core/util/lua_call.h"
#include "data/game_document.h"
#include "data/script_bodies.h"
#include "host/text/text.h"
#include "scenario/GlobalFunctions.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/ScriptProcess.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/choices/Choices.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/message/PageRender.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/ScenarioReset.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"

namespace {

// "init" runs once per run of the program, across restarts of the host.
bool g_init_done = false;

// The script of the top frame when `script` is null; false without a frame.
bool Resolve(const char* script, std::string& out) {
  if (script) {
    out = script;
    return true;
  }
  if (!g_ScriptManager || g_ScriptManager->frames.empty()) return false;
  out = g_ScriptManager->frames.back().script;
  return true;
}

}  // namespace

namespace Script {

bool Startup() {
  if (g_ScriptManager) return true;
  g_ScriptManager = new ScriptManager;
  LuaScript::CreateState();
  ostrel::lua::run_once(g_ScriptManager->state, kBindMarker, ScenarioHooks().bind_to_global);
  g_ScriptManager->notify = &ScriptProcessCallback;
  g_ScriptManager->notify_user = 0;
  g_ScriptManager->notify_enabled = 1;
  LoadScript(script_source::ScriptPathOr("_global").c_str());
  RegisterGlobalFunctions(g_ScriptManager->state);
  LuaScript::CallFunction("reload", nullptr, 0, nullptr);
  if (!g_init_done) {
    LuaScript::CallFunction("init", nullptr, 0, nullptr);
    g_init_done = true;
  }
  RegisterSystemMemoryVars();
  return true;
}

void Shutdown() {
  if (g_ScriptManager) {
    // Each dropped frame takes its "Script" process with it, as a pop would.
    for (std::size_t n = g_ScriptManager->frames.size(); n > 0; --n) ReleasePoppedScriptProcess();
    LuaScript::CloseState();
    delete g_ScriptManager;
    g_ScriptManager = nullptr;
  }
  ClearVariables();
}

bool RunStartScript() {
  Startup();
  return ExecScript(script_source::ScriptPathOr(kStartScriptName).c_str(), "top");
}

bool RestartFromStartScript() {
  ResetScenario();
  const std::string path = script_source::ScriptPathOr(kStartScriptName);
  Startup();
  GetScenarioState().wheelMark = 0;
  return LuaScript::Exec(path.c_str(), "restart");
}

void InitScenarioVariables(bool resetGameData, bool skipGameDataReset) {
  // A new game's data is refused as a whole while the engine works inside
  // the game data, not begun and left half done.
  if (resetGameData && !skipGameDataReset && ostrel::data::refuse_while_in_use("_InitVar")) return;
  Startup();
  ClearVariables();
  LoadMemoryVariables();
  lua_State* L = g_ScriptManager ? g_ScriptManager->state : nullptr;
  if (L) lua_gc(L, LUA_GCCOLLECT, 0);
  // A new game's data: the whole game data cleared, the run's seed words
  // drawn afresh.
  if (resetGameData && !skipGameDataReset) {
    ostrel::data::clear_game_data();
    ostrel::data::reset_game_data();
  }
  const std::vector<ScriptValue> args{ScriptValue::boolean_value(resetGameData)};
  LuaScript::CallFunction("initialized", nullptr, 0, &args);
  if (L) lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace Script

bool ExecScript(const char* script, const char* label) {
  Script::Startup();
  Script::GetScenarioState().wheelMark = 0;
  std::string path;
  if (!Resolve(script, path)) return false;
  return LuaScript::Exec(path.c_str(), label);
}

bool CallScript(const char* script, const char* label) {
  Script::Startup();
  Script::GetScenarioState().wheelMark = 0;
  std::string path;
  if (!Resolve(script, path)) return false;
  return LuaScript::Call(path.c_str(), label, ": CallScript:");
}
