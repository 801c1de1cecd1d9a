/*
 * Pushes the script function and then its integer argument, the order Lua expects, before running
 * the call.
 */
#include "battle/populate/kotodama.h"

namespace ostrel::battle {

lua::call_result_t get_opened_kotodama(lua_State* L, std::int32_t base) {
  if (!L) return lua::call_result_t(nullptr, -1, 0, false);
  lua::call_t call(L);
  lua_getglobal(L, "BTL_GetOpenedKotodama");
  lua_pushinteger(L, base);
  return call.call();
}

}  // namespace ostrel::battle
