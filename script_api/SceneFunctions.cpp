// Script functions of the ambient scene particles: the scene settings and
// camera, and the manager's start, switches and release.
#include "effect/kit/scene_particles.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

void script_api::RegisterSceneFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_SceneExec", SceneExec);
  SCRIPT_FUNCTION(L, "_SceneSetInfo", SceneSetInfo);
  SCRIPT_FUNCTION(L, "_SceneSetArea", SceneSetArea);
  SCRIPT_FUNCTION(L, "_SceneSetCamera", SceneSetCamera);
  SCRIPT_FUNCTION(L, "_SceneSetFov", SceneSetFov);
  SCRIPT_FUNCTION(L, "_SceneSetActive", SceneSetActive);
  SCRIPT_FUNCTION(L, "_SceneSetVisible", SceneSetVisible);
  SCRIPT_FUNCTION(L, "_SceneIsActive", SceneIsActive);
  SCRIPT_FUNCTION(L, "_SceneIsVisible", SceneIsVisible);
  SCRIPT_FUNCTION(L, "_SceneRelease", SceneRelease);
}
