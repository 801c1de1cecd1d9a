// The ten script functions that the battle registers itself, once per Lua
// state, when the scenario engine starts the script host.
#pragma once

#include <lua.hpp>

namespace script_api {

// Sets the ten globals on the state (the registration step itself; the
// scenario engine runs it once per state through the bind-once helper).
void BindBattleOwnFunctions(lua_State* L);

}  // namespace script_api
