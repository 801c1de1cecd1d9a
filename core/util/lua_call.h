// Calls into Lua from native code, and native objects handed to Lua as full
// userdata kept alive by a shared pointer.
#pragma once

#include <functional>
#include <memory>

#include <lua.hpp>

#include "core/noncopyable.h"
#include "core/script_value.h"

namespace ostrel::lua {

// Owns the values above base on the stack: the results, or the error message.
class call_result_t {
 public:
  call_result_t(lua_State* L, int base, int count, bool ok) : L(L), base(base), count(count), ok(ok) {}
  call_result_t(call_result_t&& other) noexcept;
  call_result_t& operator=(call_result_t&& other) noexcept;
  call_result_t(const call_result_t&) = delete;
  call_result_t& operator=(const call_result_t&) = delete;
  ~call_result_t();

  lua_State* L;
  int base;
  int count;
  bool ok;
};

// Remembers the stack height; the caller pushes the function and its
// arguments, then calls. Abandoned before its call, it restores the height.
class call_t : ostrel::noncopyable {
 public:
  explicit call_t(lua_State* L) : L(L), base(L ? lua_gettop(L) : -1) {}
  ~call_t() {
    if (base >= 0) lua_settop(L, base);
  }

  // With optional set, a nil function is skipped and reported as success.
  virtual call_result_t call_if_present(bool optional);
  virtual call_result_t call();

  lua_State* L;
  int base;
};

class stack_guard_t {
 public:
  explicit stack_guard_t(lua_State* L) : L(L), top(lua_gettop(L)) {}
  stack_guard_t(lua_State* L, int top) : L(L), top(top) {}
  ~stack_guard_t() { lua_settop(L, top); }
  stack_guard_t(const stack_guard_t&) = delete;
  stack_guard_t& operator=(const stack_guard_t&) = delete;

  lua_State* L;
  int top;
};

// A stack index made absolute (pseudo-indices stay as they are).
struct stack_index_t {
  stack_index_t(lua_State* L, int index)
      : L(L), index(index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index) {}
  operator int() const { return index; }

  lua_State* L;
  int index;
};

// The base of native objects that scripts hold. One metatable per most-derived
// type, filled once by bind.
class full_userdata_t : public std::enable_shared_from_this<full_userdata_t>, ostrel::noncopyable {
 public:
  // methods and metatable are stack indices of the two tables; methods_abs is
  // the absolute index of the method table.
  virtual void bind(lua_State* L, int methods, int metatable, int methods_abs) = 0;
  virtual ~full_userdata_t() = default;

  // Leaves the userdata (or nil) on the stack.
  void push(lua_State* L);

  // The object behind the value at index when it is one of ours, else null.
  static std::shared_ptr<full_userdata_t> from_stack(lua_State* L, int index);
};

// The message handler of every protected call made here (the script host's,
// which adds the script call stack to errors); null calls without one.
void set_message_handler(lua_CFunction handler);

// Runs fn once per state, remembered in the global named marker.
void run_once(lua_State* L, const char* marker, const std::function<void(lua_State*)>& fn);

void push_value(lua_State* L, const ScriptValue& value);
ScriptValue read_value(lua_State* L, int index);

}  // namespace ostrel::lua
