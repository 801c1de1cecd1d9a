// The script API: the native functions, the user type, the constants and the
// read-only variable that the scripts see as globals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <lua.hpp>

// The user icon sheet description handed to the scripts as an object they own.
struct USERICONINF {
  std::int32_t div_x;
  std::int32_t div_y;
  std::int32_t size;
};

// The answer of `_LoadUserIcon`: an object the script owns, holding 1 when
// the sheet's picture was loaded, else 0.
struct ScriptBOOL {
  std::int32_t value;
};

// Results handed to the scripts as objects they own (the class collectors
// delete them).
int push(lua_State* L, USERICONINF* info);
int push(lua_State* L, ScriptBOOL* result);

// How the reference of the script functions names these answers
// (script/ScriptBinding.h).
namespace script::bind {
template <class T>
struct kind;
template <>
struct kind<USERICONINF*> {
  static std::string answer() { return "USERICONINF object"; }
};
template <>
struct kind<ScriptBOOL*> {
  static std::string answer() { return "BOOL object"; }
};
}  // namespace script::bind

// Registers the whole API on a fresh state (once per state).
void OpenScriptAPI(lua_State* L);

// One registration function per family of script functions; each sets its
// functions as globals of the current (globals) module.
namespace script_api {
void RegisterVariableFunctions(lua_State* L);
void RegisterSystemFunctions(lua_State* L);
void RegisterScenarioFunctions(lua_State* L);
void RegisterLayerFunctions(lua_State* L);
void RegisterLive2DFunctions(lua_State* L);
void RegisterSoundFunctions(lua_State* L);
void RegisterRandomFunctions(lua_State* L);
void RegisterChoiceFunctions(lua_State* L);
void RegisterMessageFunctions(lua_State* L);
void RegisterNetworkFunctions(lua_State* L);
void RegisterSceneFunctions(lua_State* L);
// The effect test scene's named numbers and functions.
void RegisterEffectTestFunctions(lua_State* L);
void RegisterBattleDataFunctions(lua_State* L);
void RegisterGameVariableFunctions(lua_State* L);
void RegisterPlayerValetFunctions(lua_State* L);
void RegisterYoukonFunctions(lua_State* L);
void RegisterSelectedItemFunctions(lua_State* L);
void RegisterItemListFunctions(lua_State* L);
void RegisterRewardFunctions(lua_State* L);
void RegisterBattleFunctions(lua_State* L);
void RegisterBattlePopulateFunctions(lua_State* L);
void RegisterInputKeyFunctions(lua_State* L);
void RegisterOperationGuideFunctions(lua_State* L);
void RegisterTitleFunctions(lua_State* L);
}  // namespace script_api

namespace script_api {

// What the system functions reach of the program shell, a floor above them;
// start-up fills every entry.
struct system_hooks_t {
  std::function<bool(int type)> SwitchScreenMode;
  std::function<const char*(const char* key)> FindLoginParam;
  // The setting "HSceneSkip" as the program holds it.
  std::function<int()> HSceneSkip;
  // The setting "LimitDifferenceCG": patches stay in the first 512 x 512.
  std::function<int()> LimitDifferenceCG;
};
system_hooks_t& SystemHooks();
// Logs one line per empty entry; answers how many are empty.
int report_empty(const system_hooks_t& hooks);

}  // namespace script_api
