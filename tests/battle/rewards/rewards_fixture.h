// A battle world with a script state, battle texts and constants for the
// reward tests; the offset floor rows answer from rows the test sets.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/info_records.h"
#include "script/LuaScript.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/data/items_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/script_tables.h"

namespace rewards_test {

// A floor row with the youkon and youriki chances (percent) and amounts.
inline ostrel::info::floorinf_t chance_row(float first, float second, std::int8_t amount, std::int8_t boss_amount) {
  ostrel::info::floorinf_t row{};
  auto* bytes = reinterpret_cast<unsigned char*>(&row);
  std::memcpy(bytes + 84, &first, 4);
  std::memcpy(bytes + 88, &second, 4);
  std::memcpy(bytes + 92, &amount, 1);
  std::memcpy(bytes + 93, &boss_amount, 1);
  return row;
}

class RewardsTest : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    ostrel::data::config_t::instance().reset();
    ostrel::data::text_t::instance().reset();
    g_ScriptManager = new ScriptManager;
    test_support::fill_script_tables();
    LuaScript::CreateState();
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) {
      auto made = std::make_shared<ostrel::test::facade_double_t>();
      facade = made.get();
      return made;
    });
    world = ostrel::battle::make_system(false, false);
  }
  void TearDown() override {
    world.reset();
    LuaScript::CloseState();
    delete g_ScriptManager;
    g_ScriptManager = nullptr;
    ostrel::data::config_t::instance().reset();
    ostrel::data::text_t::instance().reset();
    BattleTest::TearDown();
  }
  // Runs a chunk in the script state (its results dropped).
  void Run(const std::string& code) {
    lua_State* L = g_ScriptManager->state;
    ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
    lua_settop(L, 0);
  }

  // The journal once everything queued has run.
  std::vector<std::string> Journal() {
    facade->run();
    return facade->journal;
  }

  // The offset floor rows the world answers (null: none).
  void set_item_row(const ostrel::info::floorinf_t* row) { world->item_floor = {row, true}; }
  void set_youkon_row(const ostrel::info::floorinf_t* row) { world->youkon_floor = {row, true}; }
  void set_youriki_row(const ostrel::info::floorinf_t* row) { world->youriki_floor = {row, true}; }

  ostrel::test::facade_double_t* facade = nullptr;
  std::shared_ptr<ostrel::battle::system_t> world;
};

}  // namespace rewards_test
