// Script functions of the message family whose services exist: the clock.
#include "base/clock.h"
#include "script/ScriptBinding.h"
#include "script/api/ScriptAPI.h"

void script_api::RegisterMessageFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "GetTimer", GetTime);
}
