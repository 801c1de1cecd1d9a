// The script API: the native functions, the user type, the constants and the
// read-only variable that the scripts see as globals.
#pragma once

#include <cstdint>
#include <functional>

#include <lua.hpp>

// The user icon sheet description handed to the scripts as an object they own.
struct USERICONINF {
  std::int32_t div_x;
  std::int32_t div_y;
  std::int32_t size;
};

// Registers the whole API on a fresh state (once per state).
void OpenScriptAPI(lua_State* L);

// One registration function per family of script functions; each sets its
// functions as globals of the current (globals) module.
namespace script_api {
void RegisterVariableFunctions(lua_State* L);
void RegisterSystemFunctions(lua_State* L);
void RegisterSoundFunctions(lua_State* L);
void RegisterChoiceFunctions(lua_State* L);
void RegisterMessageFunctions(lua_State* L);
void RegisterNetworkFunctions(lua_State* L);
void RegisterSceneFunctions(lua_State* L);
void RegisterBattleDataFunctions(lua_State* L);
void RegisterGameVariableFunctions(lua_State* L);
void RegisterPlayerValetFunctions(lua_State* L);
void RegisterYoukonFunctions(lua_State* L);
void RegisterSelectedItemFunctions(lua_State* L);
void RegisterItemListFunctions(lua_State* L);
void RegisterBattleFunctions(lua_State* L);
}  // namespace script_api

namespace script_api {

// The services of the program shell the system functions reach; start-up
// fills them. Empty entries answer the neutral value.
struct system_hooks_t {
  std::function<bool(int type)> SwitchScreenMode;
  std::function<const char*(const char* key)> FindLoginParam;
  std::function<void(int command)> ShowPreferencesDialog;
  // The settings "HSceneSkip" and "AdvEffectEnable" as the program holds them.
  std::function<int()> HSceneSkip;
};
system_hooks_t& SystemHooks();

}  // namespace script_api
