/*
 * Pins down how the Lua wrappers treat the stack, errors and object lifetime, with a fresh state
 * for each test. A call_t marks the stack when it is built, the test pushes a function and its
 * arguments by hand, and call() turns them into a result that owns the returned values. Leaving
 * the scope takes the stack back to the mark, so whatever was pushed before the call_t stays the
 * caller's. The last test follows C++ objects that Lua holds through userdata.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/util/lua_call.h"

namespace {

namespace lua = ostrel::lua;

struct lua_fixture : ::testing::Test {
  lua_State* L = luaL_newstate();
  lua_fixture() { luaL_openlibs(L); }
  ~lua_fixture() override { lua_close(L); }
  // A failed ASSERT returns from this helper only; the calling test goes on.
  void run(const char* code) { ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1); }
};

TEST_F(lua_fixture, CallResultsOwnTheirValuesAndAbandonedCallsRestoreTheStack) {
  run("function three(a, b) return a + b, 'x', true end");
  lua_pushinteger(L, 99);  // something of the caller's below
  {
    lua::call_t call(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "three");
    lua_pushinteger(L, 1);
  }
  // The call was never made, yet the function and its argument are gone and only the 99 remains.
  EXPECT_EQ(lua_gettop(L), 1);
  {
    lua::call_t call(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "three");
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    lua::call_result_t result = call.call();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 3);
    // base is the index just below the first result: with the 99 at 1, the three values sit at 2
    // to 4.
    EXPECT_EQ(lua_tonumber(L, result.base + 1), 3.0);
    lua::call_result_t moved = std::move(result);
    // The moved-from result gives up its claim, so the values are popped once, by `moved`.
    EXPECT_EQ(result.base, -1);
    EXPECT_EQ(lua_gettop(L), 4);
  }
  EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(lua_fixture, ErrorsAndMissingFunctions) {
  run("function boom() error('bad thing') end");
  {
    lua::call_t call(L);
    auto result = call.call();  // nothing pushed
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.count, 1);
  }
  {
    lua::call_t call(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "boom");
    auto result = call.call();
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.count, 1);
    // Lua puts the source position in front of the message, so only a part of it is compared.
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad thing"), std::string::npos);
  }
  {
    lua::call_t call(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "absent");
    // A missing function counts as success with no results, and the nil pushed for it is already
    // popped while the call is still in scope.
    auto result = call.call_if_present(true);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(lua_gettop(L), 0);
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(lua_fixture, StackIndexAndRunOnce) {
  for (int i = 0; i < 5; ++i) lua_pushinteger(L, i);
  // A relative index becomes absolute, so later pushes cannot shift it; pseudo-indices and
  // positive ones pass through.
  EXPECT_EQ(lua::stack_index_t(L, -1).index, 5);
  EXPECT_EQ(lua::stack_index_t(L, LUA_GLOBALSINDEX).index, LUA_GLOBALSINDEX);
  EXPECT_EQ(lua::stack_index_t(L, 2).index, 2);
  lua_settop(L, 0);

  int runs = 0;
  auto bind = [&](lua_State*) { ++runs; };
  lua::run_once(L, "_ostrel::bind_to_global_for_lua", bind);
  lua::run_once(L, "_ostrel::bind_to_global_for_lua", bind);
  EXPECT_EQ(runs, 1);
  // The mark is a global of that name and must hold the value run_once put there; overwritten with
  // 1, it no longer counts and the binding runs again.
  run("_G['_ostrel::bind_to_global_for_lua'] = 1");
  lua::run_once(L, "_ostrel::bind_to_global_for_lua", bind);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(lua_gettop(L), 0);
  // Without a state nothing runs; the final count of 3 depends on that.
  lua::run_once(nullptr, "x", bind);

  // Strict globals: handlers that raise for unknown names are never run.
  run("setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k) end,"
      " __newindex = function(_, k) error('undeclared ' .. k) end})");
  lua::run_once(L, "_ostrel::strict", bind);
  lua::run_once(L, "_ostrel::strict", bind);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(lua_fixture, ScriptValuesConvertBothWays) {
  run("function echo(...) return ... end function table_result() return {} end");
  lua::call_t call(L);
  lua_getfield(L, LUA_GLOBALSINDEX, "echo");
  // The text has a zero byte inside, so it survives only if its length is passed along. The nil
  // comes last on purpose: it must still count as the fourth result.
  const ScriptValue args[] = {ScriptValue::boolean_value(true), ScriptValue::number(2.5),
                              ScriptValue::text(std::string("a\0b", 3)), ScriptValue()};
  for (const auto& v : args) lua::push_value(L, v);
  auto result = call.call();
  ASSERT_EQ(result.count, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ScriptValue back = lua::read_value(L, result.base + 1 + i);
    EXPECT_EQ(back.type, args[i].type);
    EXPECT_EQ(back.payload, args[i].payload);
    EXPECT_EQ(back.str, args[i].str);
  }
  lua_newtable(L);
  // A table has no script value form and reads as nil.
  EXPECT_EQ(lua::read_value(L, -1).type, ScriptValue::kNil);
  lua_pop(L, 1);
}

// Counts bind calls and destructions through pointers to the test's locals, so an object must not
// outlive them.
struct thing_t : lua::full_userdata_t {
  explicit thing_t(int* binds, int* destroyed) : binds(binds), destroyed(destroyed) {}
  ~thing_t() override { ++*destroyed; }
  void bind(lua_State* L, int methods, int, int) override {
    ++*binds;
    lua_pushcfunction(L, [](lua_State* S) {
      lua_pushstring(S, "thing");
      return 1;
    });
    // The function just pushed moves a relative index down by one: -2 has become -3.
    lua_setfield(L, methods - (methods < 0 ? 1 : 0), "kind");
  }
  int* binds;
  int* destroyed;
};
// Adds nothing, but as a type of its own it gets its own metatable and one more bind.
struct other_t : thing_t {
  using thing_t::thing_t;
};

TEST_F(lua_fixture, UserdataMetatablePerTypeAndCollectionReleasesTheObject) {
  int binds = 0;
  int destroyed = 0;
  auto a = std::make_shared<thing_t>(&binds, &destroyed);
  a->push(L);
  lua_setglobal(L, "a");
  std::make_shared<thing_t>(&binds, &destroyed)->push(L);
  lua_setglobal(L, "b");
  EXPECT_EQ(binds, 1);
  std::make_shared<other_t>(&binds, &destroyed)->push(L);
  lua_setglobal(L, "c");
  EXPECT_EQ(binds, 2);
  run("assert(a:kind() == 'thing')");

  // The collector ignores what is not ours and a second call on the same value.
  run("local gc = getmetatable(b).__gc gc(io.stdout) gc({}) gc(b) gc(b)");
  EXPECT_EQ(destroyed, 1);
  run("a = nil b = nil c = nil");
  // Collect here, while the counters exist: lua_close runs in the fixture's destructor, after this
  // body's locals are gone.
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(destroyed, 2);  // `a` is still held here
  EXPECT_EQ(lua::full_userdata_t::from_stack(L, LUA_GLOBALSINDEX), nullptr);
  a.reset();
  EXPECT_EQ(destroyed, 3);
  thing_t unowned(&binds, &destroyed);
  EXPECT_THROW(unowned.push(L), std::bad_weak_ptr);
}

}  // namespace
