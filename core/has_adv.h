// The script side of a scene core: its hold on the script host's Lua state
// (none when the script host does not exist), a busy word that is non-zero
// while a script holds the core, and the top-process flag that asks the next
// check for the core's body to be the program's top process.
#pragma once

#include <cstdint>

#include "core/noncopyable.h"

struct lua_State;

namespace ostrel::core {

class has_adv_t : ostrel::noncopyable {
 public:
  explicit has_adv_t(lua_State* state);
  virtual ~has_adv_t();

  lua_State* lua_state() const { return lua_state_; }
  // One full garbage collection of the held state; nothing without one.
  void collect_garbage() const;
  std::int32_t busy = 0;
  bool top_process = false;

 private:
  lua_State* lua_state_;
};

}  // namespace ostrel::core
