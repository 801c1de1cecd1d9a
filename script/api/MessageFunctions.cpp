// Script functions of the message family whose services exist: the clock.
#include "app/clock.h"
#include "script/ScriptAPI.h"
#include "script/ScriptBinding.h"

void script_api::RegisterMessageFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "GetTimer", GetTime);
}
