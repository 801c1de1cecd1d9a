// Kotodama ids and the scripts' say on which kotodama are already opened.
#pragma once

#include <cstdint>

#include "core/util/lua_call.h"

namespace ostrel::battle {

// An item-kind game id (top byte 0x08) with the grade in bits 20 to 23 and
// the base, rounded down to tens, in the low bits. 0 when the base or the
// grade is 0, or when neither the grade's low four bits nor the rounded base
// leave anything.
std::uint32_t make_kotodama_id(std::uint32_t base, std::int32_t grade);
inline std::int32_t kotodama_grade(std::uint32_t id) { return static_cast<std::int32_t>((id >> 20) & 15u); }

// Calls "BTL_GetOpenedKotodama" (base) on the state; the result owns the
// script's answers until it goes out of scope, and a first answer of the
// number 0 means the kotodama may still be given. Without a state: no state,
// index -1, no results, failed.
lua::call_result_t get_opened_kotodama(lua_State* L, std::int32_t base);

}  // namespace ostrel::battle
