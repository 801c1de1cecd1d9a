#include "core/util/lua_call.h"

#include <cstdint>
#include <new>
#include <typeinfo>
#include <utility>


namespace ostrel::lua {

namespace {

// What a userdata of ours holds. Lua aligns userdata blocks for doubles and
// pointers, which is all a shared pointer needs on 64-bit targets.
struct box_t {
  std::shared_ptr<full_userdata_t> object;
};
static_assert(alignof(box_t) <= alignof(double), "userdata blocks are aligned for double");

// Our metatables carry this key, so foreign userdata is never taken for ours.
char g_metatable_marker;

box_t* our_box(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(box_t)) return nullptr;
  if (!lua_getmetatable(L, index)) return nullptr;
  lua_pushlightuserdata(L, &g_metatable_marker);
  lua_rawget(L, -2);
  const bool ours = lua_toboolean(L, -1) != 0;
  lua_pop(L, 2);
  return ours ? static_cast<box_t*>(lua_touserdata(L, index)) : nullptr;
}

// "__gc": scripts can reach it through getmetatable and call it with anything,
// or twice; only a box of ours is released, and only its pointer.
int collect(lua_State* L) {
  if (lua_gettop(L) >= 1 && lua_topointer(L, 1) != nullptr) {
    if (box_t* box = our_box(L, 1)) box->object.reset();
  }
  lua_settop(L, 0);
  return 0;
}

// The script host's message handler, handed over when it makes its state.
lua_CFunction g_message_handler = nullptr;

}  // namespace

void set_message_handler(lua_CFunction handler) { g_message_handler = handler; }

call_result_t::call_result_t(call_result_t&& other) noexcept
    : L(other.L), base(other.base), count(other.count), ok(other.ok) {
  other.base = -1;
  other.count = 0;
  other.ok = false;
}

call_result_t& call_result_t::operator=(call_result_t&& other) noexcept {
  if (this != &other) {
    if (base >= 0) lua_settop(L, base);
    L = other.L;
    base = other.base;
    count = other.count;
    ok = other.ok;
    other.base = -1;
    other.count = 0;
    other.ok = false;
  }
  return *this;
}

call_result_t::~call_result_t() {
  if (base >= 0) lua_settop(L, base);
}

call_result_t call_t::call_if_present(bool optional) {
  if (optional && base >= 0 && lua_isnil(L, base + 1)) {
    lua_settop(L, base);
    call_result_t result(L, base, 0, true);
    base = -1;
    return result;
  }
  return call();
}

call_result_t call_t::call() {
  // Nothing pushed: let Lua fail on a nil rather than call below our frame.
  if (lua_gettop(L) <= base) lua_pushnil(L);
  int handler_at = 0;
  if (lua_CFunction handler = g_message_handler) {
    lua_pushcclosure(L, handler, 0);
    lua_insert(L, base + 1);
    handler_at = base + 1;
  }
  const int args = lua_gettop(L) - base - (handler_at ? 2 : 1);
  // Doubles are computed at 53 bits on every target we build for, so there is
  // no precision control to switch around the call.
  const int status = lua_pcall(L, args, LUA_MULTRET, handler_at);
  if (handler_at) lua_remove(L, handler_at);
  call_result_t result(L, base, lua_gettop(L) - base, status == 0);
  base = -1;
  return result;
}

void full_userdata_t::push(lua_State* L) {
  std::shared_ptr<full_userdata_t> self = shared_from_this();
  if (!self) {
    lua_pushnil(L);
    return;
  }
  void* memory = lua_newuserdata(L, sizeof(box_t));
  new (memory) box_t{std::move(self)};
  if (luaL_newmetatable(L, typeid(*this).name())) {
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, &g_metatable_marker);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_getfield(L, -1, "__index");
    const int methods_abs = lua_gettop(L);
    bind(L, -1, -2, methods_abs);
    lua_settop(L, methods_abs - 1);
  }
  lua_setmetatable(L, -2);
}

std::shared_ptr<full_userdata_t> full_userdata_t::from_stack(lua_State* L, int index) {
  box_t* box = our_box(L, index);
  return box ? box->object : nullptr;
}

void run_once(lua_State* L, const char* marker, const std::function<void(lua_State*)>& fn) {
  if (!L) return;
  stack_guard_t guard(L);
  void* const stamp = reinterpret_cast<void*>(&run_once);
  // Raw, so a script's handlers on the globals table (which may raise errors
  // for unknown names) never run outside a protected call.
  lua_pushstring(L, marker);
  lua_rawget(L, LUA_GLOBALSINDEX);
  const bool done = lua_islightuserdata(L, -1) && lua_touserdata(L, -1) == stamp;
  lua_pop(L, 1);
  if (done) return;
  lua_pushstring(L, marker);
  lua_pushlightuserdata(L, stamp);
  lua_rawset(L, LUA_GLOBALSINDEX);
  if (!fn) throw std::bad_function_call();
  fn(L);
}

void push_value(lua_State* L, const ScriptValue& value) {
  switch (value.type) {
    case ScriptValue::kBoolean:
      lua_pushboolean(L, value.boolean() ? 1 : 0);
      break;
    case ScriptValue::kNumber:
      lua_pushnumber(L, value.number());
      break;
    case ScriptValue::kString:
      lua_pushlstring(L, value.str.data(), value.str.size());
      break;
    default:
      lua_pushnil(L);
      break;
  }
}

ScriptValue read_value(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      return ScriptValue::boolean_value(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      return ScriptValue::number(lua_tonumber(L, index));
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      return ScriptValue::text(std::string(text, length));
    }
    default:
      return ScriptValue::nil();
  }
}

}  // namespace ostrel::lua
