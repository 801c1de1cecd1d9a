// Script functions of the effect test scene: made, brought to the top,
// furnished with objects, captured, switched and released, and the named
// numbers of the scripts that drive it.
#include <tolua++.h>

#include "field/objects/eff_test.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

void script_api::RegisterEffectTestFunctions(lua_State* L) {
  tolua_constant(L, "EFFTEST_H", 1);
  tolua_constant(L, "EFFRSL_NONE", 0);
  tolua_constant(L, "EFFRSL_MENU", 1);
  tolua_constant(L, "EFFRSL_EVENT", 2);
  tolua_constant(L, "EFFRSL_DEBUG", 99);
  tolua_constant(L, "TAG_Map", -1);
  tolua_constant(L, "TAG_Player", -10);
  tolua_constant(L, "TAG_Camera", -20);
  SCRIPT_FUNCTION(L, "EFFTEST_SetEnable", pashen::EffTestSetEnable);
  SCRIPT_FUNCTION(L, "EFFTEST_Release", pashen::EffTestRelease);
  SCRIPT_FUNCTION(L, "EFFTEST_Create", pashen::EffTestCreate);
  SCRIPT_FUNCTION(L, "_EFFTEST_AddObject", pashen::EffTestAddObject);
  SCRIPT_FUNCTION(L, "EFFTEST_Capture", pashen::EffTestCapture);
  SCRIPT_FUNCTION(L, "EFFTEST_Begin", pashen::EffTestBegin);
}
