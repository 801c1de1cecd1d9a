// The script API: the native functions, the user type, the constants and the
// read-only variable that the scripts see as globals.
#pragma once

#include <cstdint>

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
}  // namespace script_api
