/*
 * Borrows a Lua state and collects its garbage on request; destruction leaves the state open.
 */
#include "core/has_adv.h"

#include <lua.hpp>

namespace ostrel::core {

has_adv_t::has_adv_t(lua_State* state) : lua_state_(state) {}
has_adv_t::~has_adv_t() = default;

void has_adv_t::collect_garbage() const {
  if (lua_state_) lua_gc(lua_state_, LUA_GCCOLLECT, 0);
}

}  // namespace ostrel::core
