// Asks the scripts whether a kotodama is already opened.
#pragma once

#include <cstdint>

#include "core/util/lua_call.h"

namespace ostrel::battle {

// Calls "BTL_GetOpenedKotodama" (base) on the state; the result owns the
// script's answers until it goes out of scope. Without a state: no state,
// index -1, no results, failed.
lua::call_result_t get_opened_kotodama(lua_State* L, std::int32_t base);

}  // namespace ostrel::battle
