/*
 * Packs a base and a grade into a kotodama id, and asks the script state about a base while the
 * inside-world guard is held.
 */
#include "battle/rewards/kotodama.h"

#include "battle/rewards/script_number.h"

namespace ostrel::battle {

std::uint32_t make_kotodama_id(std::uint32_t base, std::int32_t grade) {
  if (base == 0 || grade == 0) return 0;
  const std::uint32_t rounded = (base & 0xFFFFFFu) / 10u * 10u;
  const auto g = static_cast<std::uint32_t>(grade) & 15u;
  if (g == 0 && rounded == 0) return 0;
  // Base 57 with grade 2 gives 0x08200032, as 57 is rounded down to 50, which is 0x32.
  return (g << 20) | 0x08000000u | rounded;
}

lua::call_result_t get_opened_kotodama(lua_State* L, std::int32_t base) {
  if (!L) return lua::call_result_t(nullptr, -1, 0, false);
  const inside_world_t inside;
  lua::call_t call(L);
  lua_getglobal(L, "BTL_GetOpenedKotodama");
  lua_pushinteger(L, base);
  return call.call();
}

}  // namespace ostrel::battle
