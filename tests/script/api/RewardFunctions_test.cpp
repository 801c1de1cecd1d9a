// The reward script functions: without a running battle they do nothing and
// the reward answers 0; on a running battle the pop-ups appear at the active
// player's cell and the reward takes script positions.
#include <gtest/gtest.h>

#include "battle/battle_hooks.h"
#include "battle/btSystem.h"
#include "battle/rewards/kotodama.h"
#include "battle/unit/player_unit.h"
#include "core/process_wrapper.h"
#include "interface/describe.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/script/api/data_api_fixture.h"
#include "tests/support/facade_double.h"

namespace script_test {
namespace {

class RewardFunctions : public DataApi {};

TEST_F(RewardFunctions, WithoutABattleNothingHappens) {
  Expect({
      {"return _BTL_AddRewardItem(1, 2, 4, 1.0, 57)", "0"},
      {"return _BTL_PopupKotodama(123, 2, true)", ""},
      {"return _BTL_PopupKotodama(123, 0)", ""},
      {"return _BTL_PopupYoukon(3)", ""},
      {"return BTL_AddedSummons()", ""},
  });
  EXPECT_EQ(Eval("return _BTL_PopupYoukon('x')").rfind("ERROR", 0), 0u);
}

class RewardFunctionsInBattle : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {battle_test::floor_row(1001, 1, 0)}));
    ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {battle_test::room_record(1)}));
    battle_test::set_floor_vars(1, 1001);
    ostrel::battle::BattleHooks().make_facade = [this](ostrel::battle::system_t&) { return screen; };
    Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "true"}});
    world = ostrel::battle::running_system();
    ASSERT_NE(world, nullptr);
  }
  void TearDown() override {
    Eval("_BTL_Release()");
    ostrel::battle::BattleHooks() = {};
    ostrel::stratum::set_grid_size(0, 0);
    DataApi::TearDown();
  }
  void PlacePlayer(ostrel::stratum::point_t at) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    auto player = world->make_player_unit(
        ostrel::battle::unit::unit_args_new(world, world->stratum_cell, &player_row, at, 4, 0x01, table));
    world->units[static_cast<std::int32_t>(player->serial)] = player;
  }
  // The pop-ups of the chunk (a command may run as soon as it is queued).
  std::vector<std::string> Popups(const char* code) {
    screen->journal.clear();
    EXPECT_EQ(Eval(code), "");
    screen->run();
    std::vector<std::string> lines;
    for (const std::string& line : screen->journal)
      if (line.find("popup") != std::string::npos) lines.push_back(line);
    return lines;
  }

  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  ostrel::battle::system_t* world = nullptr;
};

TEST_F(RewardFunctionsInBattle, PopupsNeedAnActivePlayerAndAppearAtItsCell) {
  EXPECT_TRUE(Popups("_BTL_PopupKotodama(123, 2) _BTL_PopupYoukon(3)").empty()) << "no active player";

  const ostrel::stratum::rect_t room = world->stratum.floor->room_rect(0);
  PlacePlayer({room.x0 + 1, room.y0 + 2});
  const std::string cell = "(" + std::to_string(room.x0 + 1) + "," + std::to_string(room.y0 + 2) + ")";
  const auto kotodama = static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(120, 2));
  struct case_t {
    const char* code;
    std::vector<std::string> popups;
  } cases[] = {
      {"_BTL_PopupKotodama(123, 2)", {"make_kotodama_popup_callback(" + std::to_string(kotodama) + "," + cell + ")"}},
      {"_BTL_PopupKotodama(123, 0)", {}},
      {"_BTL_PopupKotodama(123, 0.5)", {}},
      {"_BTL_PopupYoukon(3)", {"make_youkon_popup_callback(3," + cell + ")"}},
      {"_BTL_PopupYoukon(0.5)", {}},
      {"_BTL_PopupYoukon(0/0)", {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Popups(c.code), c.popups);
  }
}

TEST_F(RewardFunctionsInBattle, TheRewardAnswersTheKotodamaGradeToTheScript) {
  items_test::put_texts({{1, static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(50, 1)), {"Kana"}}});
  world->boss_kotodama = true;
  Eval("opened = 0 function BTL_GetOpenedKotodama(b) asked = b return opened end");
  Expect({
      {"return _BTL_AddRewardItem(0x80000000, 0x80000000, 9, 0, 0)", "0"},
      {"return _BTL_AddRewardItem(1, 2, 4, 0, 57)", "1"},
      {"return asked", "50"},
      {"opened = 1 return _BTL_AddRewardItem(1, 2, 4, 0, 57)", "0"},
  });
}

}  // namespace
}  // namespace script_test
