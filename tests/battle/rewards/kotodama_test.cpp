/*
 * Checks how a grade and a base number are packed into a kotodama id, and how a script function is
 * asked about a base. The script part follows the Lua stack closely, because the answers stay on
 * it only as long as the result object lives.
 */
#include "battle/rewards/kotodama.h"

#include <gtest/gtest.h>

#include <lua.hpp>

namespace {

TEST(KotodamaId, GradeAndBaseRoundedDownToTens) {
  struct case_t {
    const char* name;
    std::uint32_t base;
    std::int32_t grade;
    std::uint32_t id;
  } cases[] = {
      {"base rounded down", 1234, 3, 0x083004CEu},
      {"no grade", 5, 0, 0},
      {"no base", 0, 2, 0},
      {"base rounds to 0, grade kept", 9, 2, 0x08200000u},
      {"grade 16 has no low bits and the base rounds to 0", 9, 16, 0},
      {"grade 16 keeps the base", 120, 16, 0x08000078u},
      {"the base's top byte is dropped", 0x7F000014u, 1, 0x08100014u},
      {"grade 123 / 2 example", 123, 2, 0x08200078u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For 1234 and grade 3: 1230 is 0x4CE, the grade gives 0x300000, and 0x08000000 is added. The
    // top byte goes before the rounding: 0x7F000014 leaves 20, whereas rounding first would have
    // ended in 0x12.
    EXPECT_EQ(ostrel::battle::make_kotodama_id(c.base, c.grade), c.id);
  }
  EXPECT_EQ(ostrel::battle::kotodama_grade(0x083004CEu), 3);
}

TEST(OpenedKotodama, TheScriptsAnswerForTheBaseUntilTheResultEnds) {
  const ostrel::lua::call_result_t none = ostrel::battle::get_opened_kotodama(nullptr, 70);
  EXPECT_EQ(none.L, nullptr);
  EXPECT_EQ(none.base, -1);
  EXPECT_EQ(none.count, 0);
  EXPECT_FALSE(none.ok);

  lua_State* L = luaL_newstate();
  ASSERT_EQ(luaL_dostring(L, "function BTL_GetOpenedKotodama(b) asked = b return 0, 'more' end"), 0);
  lua_pushinteger(L, 5);  // the caller's own value stays below the answers
  {
    const ostrel::lua::call_result_t answer = ostrel::battle::get_opened_kotodama(L, 70);
    EXPECT_TRUE(answer.ok);
    ASSERT_EQ(answer.count, 2);
    // The base is the stack index just below the answers, so the first answer is at base + 1.
    EXPECT_EQ(answer.base, 1);
    EXPECT_EQ(lua_tointeger(L, answer.base + 1), 0);
    EXPECT_STREQ(lua_tostring(L, answer.base + 2), "more");
  }
  EXPECT_EQ(lua_gettop(L), 1) << "the answers go with the result";
  lua_getglobal(L, "asked");
  EXPECT_EQ(lua_tointeger(L, -1), 70);
  lua_settop(L, 0);

  ASSERT_EQ(luaL_dostring(L, "function BTL_GetOpenedKotodama() error('broken') end"), 0);
  // The temporary result ends with this statement and takes the error value off the stack with it.
  EXPECT_FALSE(ostrel::battle::get_opened_kotodama(L, 70).ok);
  EXPECT_EQ(lua_gettop(L), 0);
  lua_close(L);
}

}  // namespace
