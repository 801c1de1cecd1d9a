/*
 * Calls a script global with one integer and reads its first answer as a number, while a shared
 * counter tells other code that such a call is running.
 */
#include "battle/rewards/script_number.h"

#include "core/util/lua_call.h"
#include "script/LuaScript.h"

namespace ostrel::battle {

namespace {
// A count instead of a flag, so that when guards nest, the end of an inner one does not clear the
// state of the outer.
int g_inside_world = 0;
}  // namespace

inside_world_t::inside_world_t() { ++g_inside_world; }
inside_world_t::~inside_world_t() { --g_inside_world; }
bool engine_inside_world() { return g_inside_world > 0; }

lua_State* battle_script_state() {
  const ScriptManager* manager = g_ScriptManager;
  return manager ? manager->state : nullptr;
}

script_number_t read_script_number(const lua::call_result_t& result) {
  script_number_t answer;
  answer.ok = result.L && result.ok && result.count >= 1;
  // The type itself is tested, so a string such as "5" leaves number false although Lua could
  // convert it.
  if (answer.ok && lua_type(result.L, result.base + 1) == LUA_TNUMBER) {
    answer.number = true;
    answer.value = lua_tonumber(result.L, result.base + 1);
  }
  return answer;
}

script_number_t call_script_number(const char* global, std::int32_t argument) {
  lua_State* L = battle_script_state();
  if (!L) return {};
  const inside_world_t inside;
  lua::call_t call(L);
  lua_getglobal(L, global);
  lua_pushinteger(L, argument);
  return read_script_number(call.call());
}

}  // namespace ostrel::battle
