// Cost of the two crossings between the program and its scripts: calling a
// Lua function through the Lua call helper (three arguments, one result), and
// a script calling a registered script function.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "core/util/lua_call.h"
#include "script/LuaScript.h"
#include "script_api/ScriptAPI.h"

namespace {

int g_calls = 1000000;  // 1,000 in a short run

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_calls = 1000;
  // Start-up fills this entry in the program; without it a state has no
  // script functions.
  LuaScript::ScriptHooks().open_api = &OpenScriptAPI;
  g_ScriptManager = new ScriptManager;
  LuaScript::CreateState();
  lua_State* L = g_ScriptManager->state;
  luaL_dostring(L, "function add3(a, b, c) return a + b + c end");

  double sum = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < g_calls; ++i) {
    ostrel::lua::call_t call(L);
    lua_getglobal(L, "add3");
    lua_pushnumber(L, i);
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    ostrel::lua::call_result_t result = call.call();
    if (result.ok) sum += lua_tonumber(L, result.base + 1);
  }
  const double helper_ns = bench::MsSince(start) * 1e6 / g_calls;

  luaL_dostring(L, "SetVar('bench', 1)");
  start = std::chrono::steady_clock::now();
  const std::string loop = "local f = GetVar for i = 1, " + std::to_string(g_calls) + " do f('bench') end";
  const int status = luaL_dostring(L, loop.c_str());
  const double function_ns = bench::MsSince(start) * 1e6 / g_calls;

  LuaScript::CloseState();
  delete g_ScriptManager;
  g_ScriptManager = nullptr;
  if (status != 0 || sum == 0) {
    std::fprintf(stderr, "script_call: a call failed\n");
    return 1;
  }
  std::printf("call_helper_ns_per_call=%.1f\n", helper_ns);
  std::printf("script_function_ns_per_call=%.1f\n", function_ns);
  std::printf("ns_per_call=%.1f\n", helper_ns > function_ns ? helper_ns : function_ns);
  return 0;
}
