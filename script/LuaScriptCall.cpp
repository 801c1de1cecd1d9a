// Calls of global Lua functions by name, with arguments and results carried
// in ScriptValue vectors.
#include <string>

#include "base/log_print.h"
#include "core/script_value.h"
#include "core/util/lua_call.h"
#include "script/FpuPrecisionGuard.h"
#include "script/LuaScript.h"

namespace {

// Leaves the global `name` on the stack. A script may give the globals table a
// metatable whose index handler raises an error for unknown names; outside a
// protected call that error would end the process, so only a name that is
// not there raw goes through the handler, and then under protection: an error
// it raises leaves nil, which is reported as a missing function.
void PushGlobal(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_isnil(L, -1) || !lua_getmetatable(L, LUA_GLOBALSINDEX)) return;
  lua_pop(L, 2);
  lua_pushcfunction(L, [](lua_State* S) {
    lua_gettable(S, LUA_GLOBALSINDEX);
    return 1;
  });
  lua_pushstring(L, name);
  if (lua_pcall(L, 1, 1, 0) != 0) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
}

}  // namespace

namespace LuaScript {

void PushArguments(lua_State* L, const std::vector<ScriptValue>& args) {
  for (const ScriptValue& v : args) ostrel::lua::push_value(L, v);
}

void ReadResults(lua_State* L, int count, std::vector<ScriptValue>& results) {
  for (int i = -count; i < 0; ++i) results.push_back(ostrel::lua::read_value(L, i));
}

bool CallFunction(const char* name, std::vector<ScriptValue>* results, int result_count,
                  const std::vector<ScriptValue>* args) {
  ScriptErrorCount = 0;
  if (!g_ScriptManager || !g_ScriptManager->state || !name) return false;
  lua_State* L = g_ScriptManager->state;
  const int top = lua_gettop(L);
  const std::string context = std::string("calling function<") + name + ">";
  lua_pushcfunction(L, g_ScriptManager->handler);
  PushGlobal(L, name);
  if (!lua_isfunction(L, -1)) {
    NoteScriptError(false, "%s : %s : %s", kScriptHostSource, context.c_str(), "the function not found.");
    ++ScriptErrorCount;
    lua_settop(L, top);
    return false;
  }
  FpuPrecisionGuard precision;
  const int nargs = args ? static_cast<int>(args->size()) : 0;
  if (!lua_checkstack(L, nargs + 1)) {
    NoteScriptError(false, "%s : %s : %s", kScriptHostSource, context.c_str(), "too many arguments.");
    ++ScriptErrorCount;
    lua_settop(L, top);
    return false;
  }
  if (args) PushArguments(L, *args);
  const int status = lua_pcall(L, nargs, result_count, top + 1);
  if (status != 0) {
    ReportError(L, status, context.c_str());
    lua_settop(L, top);
    return false;
  }
  if (results) ReadResults(L, result_count, *results);
  lua_settop(L, top);
  return ScriptErrorCount == 0;
}

}  // namespace LuaScript
