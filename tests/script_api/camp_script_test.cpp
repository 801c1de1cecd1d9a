// The camp places as a script opens them: `_DAT_Camp` from Lua opens the
// shop, the refinery and the script's own camp; the menus are driven as the
// player drives them, and "Result" and the money are what the script reads
// afterwards.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "camp/launch.h"
#include "scenario/Script.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/message/SystemSwitches.h"
#include "script/LuaScript.h"
#include "script_api/BattleOwnFunctions.h"
#include "tests/camp/items/trade_fixture.h"
#include "tests/support/ui_tables.h"

namespace trade_test {
namespace {

class CampScriptTest : public TradeTest {
 protected:
  void SetUp() override {
    TradeTest::SetUp();
    test_support::fill_ui_tables();
    // The script host starts without the program's functions.
    LuaScript::ScriptHooks().open_api = [](lua_State*) {};
    Script::ScenarioHooks().bind_to_global = [](lua_State*) {};
    ostrel::camp::install_camp();
    // The place's first node stays the test's record of the command menu.
    ostrel::camp::first_nodes_slot().install(commands);
    lua_ = luaL_newstate();
    luaL_openlibs(lua_);
    script_api::BindBattleOwnFunctions(lua_);
  }
  void TearDown() override {
    lua_close(lua_);
    Script::ResetSystemFlag(0);
    Script::ResetSystemFlag(1);
    Script::Shutdown();
    TradeTest::TearDown();
  }
  // Runs a chunk; its first result as text, or "ERROR: <message>".
  std::string run(const std::string& code) {
    std::string out;
    if (luaL_loadbuffer(lua_, code.data(), code.size(), "=camp") != 0 || lua_pcall(lua_, 0, 1, 0) != 0) {
      const char* message = lua_tostring(lua_, -1);
      out = std::string("ERROR: ") + (message ? message : "?");
    } else {
      out = lua_isboolean(lua_, -1) ? (lua_toboolean(lua_, -1) ? "true" : "false") : "";
    }
    lua_settop(lua_, 0);
    return out;
  }
  // The script's call, then a frame: the place's command menu in front.
  std::shared_ptr<ostrel::camp::command_menu_t> open(const std::string& call) {
    EXPECT_EQ(run("return " + call), "true") << call;
    settle();
    return commands->last.lock();
  }
  static std::int64_t units(std::int32_t id) {
    std::int64_t n = 0;
    for (const ostrel::data::item_t& item : belongings())
      if (item.id == id) n += item.single() ? 1 : item.count;
    return n;
  }

  lua_State* lua_ = nullptr;
};

TEST_F(CampScriptTest, AShopOfALineupBuysOneSellsOneAndReportsThree) {
  ostrel::data::set_ivalue(3, 1000);
  belongings() = {stack(kPotion, 2)};
  auto command = open("_DAT_Camp(2, {" + std::to_string(kLineupKey) + "})");
  ASSERT_TRUE(command);
  choose(59);  // the goods
  choose(kPotion);
  choose(1);
  EXPECT_EQ(money(), 950);
  EXPECT_EQ(units(kPotion), 3);
  cancel();
  choose(60);  // the belongings
  choose(kPotion);
  choose(1);
  EXPECT_EQ(money(), 1000) << "sold at the price it was bought";
  EXPECT_EQ(units(kPotion), 2);
  cancel();
  leave(std::move(command));
  EXPECT_EQ(Script::GetVar("Result"), 3);
}

TEST_F(CampScriptTest, TheRefineryReportsWhetherItRefined) {
  struct case_t {
    bool refine;
    std::int32_t result;
    std::int32_t money;
  };
  for (const case_t c : {case_t{true, 1, 500}, case_t{false, 0, 750}}) {
    SCOPED_TRACE(c.refine ? "refined" : "left");
    ostrel::data::set_ivalue(3, 750);
    belongings() = {single(kSword, 0, 2)};
    Script::SetVar("Result", -7);
    auto command = open("_DAT_Camp(3)");
    ASSERT_TRUE(command);
    if (c.refine) {
      choose(58);
      choose(kSword);
      choose(1);
      cancel();  // the refine list
    }
    leave(std::move(command));
    EXPECT_EQ(Script::GetVar("Result"), c.result);
    EXPECT_EQ(money(), c.money);
  }
}

TEST_F(CampScriptTest, AtTheStorageOneUnitIsEntrustedAndWithCtrlAWholeStackWithdrawn) {
  ostrel::data::game_sections().strage.get_for_update().limit = 20;
  belongings() = {stack(kPebble, 3), single(kSword)};
  ostrel::data::game_sections().strage.get_for_update().items = {stack(kGem, 4)};
  Script::SetVar("Result", -7);
  auto command = open("_DAT_Camp(4)");
  ASSERT_TRUE(command);
  choose(61);  // entrust
  choose(kPebble);
  cancel();
  choose(62);  // withdraw
  press_keys({29});
  choose(kGem);
  press_keys({});
  cancel();
  leave(std::move(command));
  const auto& carried = belongings();
  ASSERT_EQ(carried.size(), 3u);
  EXPECT_EQ(carried[0].id, kPebble);
  EXPECT_EQ(carried[0].count, 2);
  EXPECT_EQ(carried[1].id, kSword);
  EXPECT_EQ(carried[2].id, kGem);
  EXPECT_EQ(carried[2].count, 4);
  const auto& stored = ostrel::data::game_sections().strage.get().items;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, kPebble);
  EXPECT_EQ(stored[0].count, 1);
  EXPECT_EQ(Script::GetVar("Result"), -7) << "the storage writes no result";
}

TEST_F(CampScriptTest, TheScriptsCampSavesAndLoadsThroughResultAndCloses) {
  struct case_t {
    std::int64_t command;
    std::int32_t result;
  };
  for (const case_t c : {case_t{55, 1}, case_t{54, 2}}) {
    SCOPED_TRACE(c.command);
    Script::SetSystemFlag(0, true);
    Script::SetSystemFlag(1, true);
    Script::SetVar("Result", -7);
    auto command = open("_DAT_Camp(1)");
    ASSERT_TRUE(command);
    choose(c.command);
    command.reset();
    CampTest::frame();
    EXPECT_FALSE(camp()) << "the script's camp closed";
    EXPECT_EQ(Script::GetVar("Result"), c.result);
  }
}

}  // namespace
}  // namespace trade_test
