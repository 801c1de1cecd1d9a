// Script functions of the choice family that need only the script frames:
// branching to a label, label tests, and the movie functions that play nothing.
#include <cstdint>

#include "base/log_print.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"
#include "script/ScriptSource.h"
#include "script/api/ScriptAPI.h"

namespace {

void Branch(std::int32_t index, const char* l0, const char* l1, const char* l2, const char* l3,
            const char* l4, const char* l5, const char* l6, const char* l7, const char* l8,
            const char* l9, const char* l10, const char* l11, const char* l12, const char* l13,
            const char* l14, const char* l15) {
  const char* labels[16] = {l0, l1, l2, l3, l4, l5, l6, l7, l8, l9, l10, l11, l12, l13, l14, l15};
  if (index < 0 || index >= 16) {
    print_log("Branch(%d): error no. (%d)", 16, index);
    return;
  }
  if (labels[index] && *labels[index]) JumpScript(labels[index]);
}

// A label of the current script (script empty or "*...") or of a named one.
bool IsExistLabel(const char* label, const char* script) {
  if (!script || !*script || *script == '*') return LuaScript::HasLabel(nullptr, label);
  return LuaScript::HasLabel(script_source::ScriptPathOr(script).c_str(), label);
}

bool WaitMovie() { return false; }
void StopMovie() {}

}  // namespace

void script_api::RegisterChoiceFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_branch", Branch);
  SCRIPT_FUNCTION(L, "_waitmovie", WaitMovie);
  SCRIPT_FUNCTION(L, "_stopmovie", StopMovie);
  SCRIPT_FUNCTION(L, "_is_exist_label", IsExistLabel);
}
