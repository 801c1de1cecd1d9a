// Script functions of the variable store, the global store, and the memory
// variable names with the memory save.
#include "scenario/state/ScriptVariables.h"
#include "scenario/save/SaveContainer.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

std::int32_t GetVarFirst(const char* name) { return Script::GetVarPair(name).first; }
std::int32_t GetVarSecond(const char* name) { return Script::GetVarPair(name).second; }

// Writes the memory variables into the memory save: every one for a name
// beginning with "*", the one named otherwise, none for the empty text.
void RedefinitionMemoryVar(const char* name) {
  if (!name) return;
  Script::UpdateMemorySave(*name == '*' ? nullptr : name);
}

}  // namespace

void script_api::RegisterVariableFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "GetVar", Script::GetVar);
  SCRIPT_FUNCTION(L, "GetVarF", Script::GetVarF);
  SCRIPT_FUNCTION(L, "_GetVarB1st", GetVarFirst);
  SCRIPT_FUNCTION(L, "_GetVarB2nd", GetVarSecond);
  SCRIPT_FUNCTION(L, "SetVar", Script::SetVar);
  SCRIPT_FUNCTION(L, "SetVarF", Script::SetVarF);
  SCRIPT_FUNCTION(L, "_SetVarB", Script::SetVarPair);
  SCRIPT_FUNCTION(L, "HasVar", Script::HasVar);
  SCRIPT_FUNCTION(L, "EraseVar", Script::EraseVar);
  SCRIPT_FUNCTION(L, "InitGlobalVar", Script::InitGlobalVar);
  SCRIPT_FUNCTION(L, "GetGlobalVar", Script::GetGlobalVar);
  SCRIPT_FUNCTION(L, "SetGlobalVar", Script::SetGlobalVar);
  SCRIPT_FUNCTION(L, "HasGlobalVar", Script::HasGlobalVar);
  SCRIPT_FUNCTION(L, "_AddMemoryVerName", Script::AddMemoryVariableName);
  SCRIPT_FUNCTION(L, "_RedefinitionMemoryVar", RedefinitionMemoryVar);
}
