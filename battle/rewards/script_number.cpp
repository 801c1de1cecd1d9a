#include "battle/rewards/script_number.h"

#include "core/util/lua_call.h"
#include "script/LuaScript.h"

namespace ostrel::battle {

script_number_t call_script_number(const char* global, std::int32_t argument) {
  script_number_t answer;
  const ScriptManager* manager = g_ScriptManager;
  if (!manager || !manager->state) return answer;
  lua_State* L = manager->state;
  lua::call_t call(L);
  lua_getglobal(L, global);
  lua_pushinteger(L, argument);
  const lua::call_result_t result = call.call();
  answer.ok = result.ok && result.count >= 1;
  if (answer.ok && lua_type(L, result.base + 1) == LUA_TNUMBER) {
    answer.number = true;
    answer.value = lua_tonumber(L, result.base + 1);
  }
  return answer;
}

}  // namespace ostrel::battle
