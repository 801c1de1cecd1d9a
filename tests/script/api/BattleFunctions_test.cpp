// A dungeon run driven from Lua as a scenario drives it: initialise, build
// the floor, place the player, run, let the main node see a few frames, win
// and release; the battle screen's journal is kept as a golden.
#include <gtest/gtest.h>

#include <chrono>

#include "battle/btSystem.h"
#include "battle/main_node.h"
#include "battle/stratum/rogue_map.h"
#include "battle/unit/player_unit.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "data/game_sections.h"
#include "script/api/BattleOwnFunctions.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/script/api/data_api_fixture.h"
#include "tests/script/api/running_battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/golden.h"
#include "tests/support/log_capture.h"

namespace script_test {
namespace {

using ostrel::process::stepping::wrapper;

class BattleFunctions : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    ASSERT_NO_FATAL_FAILURE(PrepareOneRoomFloor(screen));
  }
  void TearDown() override {
    Eval("_BTL_Release()");
    ostrel::stratum::set_grid_size(0, 0);
    DataApi::TearDown();
  }
  // One frame: the screen's commands, then the battle's own step.
  void Frame() {
    screen->advance(0.5);
    if (wrapper().body) wrapper().body->Update(0.5);
  }

  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
};

TEST_F(BattleFunctions, ARunFromInitialisationToRelease) {
  // This run presents on the battle screen itself, whose trace is the golden.
  ostrel::battle::set_facade_maker(nullptr);
  Expect({
      {"return BTL_IsActive()", "false"},
      {"return _BTL_Run()", "false"},
      {"return _BTL_Initialize()", "true"},
      {"return BTL_IsVisible() or BTL_IsActive()", "false"},
      {"return _BTL_LoadStratum()", "true"},
  });
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  ASSERT_NE(world, nullptr);
  std::string text;
  world->facade->set_trace([&text](double, const std::string& line) { text += line + "\n"; });
  // The player stands in the first room (placed as the placement does it).
  const ostrel::stratum::rect_t room = world->stratum.floor->room_rect(0);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  auto player = world->make_player_unit(ostrel::battle::unit::unit_args_new(
      world, world->stratum_cell, &player_row, {room.x0, room.y0}, 4, 0x01, table));
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  player.reset();

  Expect({
      {"BTL_Initialized() return BTL_IsActive()", "false"},
      {"return _BTL_Run()", "true"},
      {"BTL_SetVisible(true) return BTL_IsVisible() and BTL_IsActive()", "true"},
  });
  EXPECT_EQ(GetTopProcess(), wrapper().body);
  // The turns as the battle input records them once it has caught up.
  world->main_values[0] = world->pc_turn;
  world->main_values[1] = world->en_turn;
  for (int i = 0; i < 8; ++i) Frame();
  const auto node = world->main_node.lock();
  ASSERT_NE(node, nullptr) << "the run made the main node";
  EXPECT_TRUE(node->player_phase);

  world->win_state = 2;
  Frame();
  EXPECT_EQ(world->win_state, 0);
  EXPECT_EQ(Eval("_BTL_SetActive(false, true) return BTL_IsActive()"), "false");
  Eval("_BTL_Release()");
  EXPECT_EQ(wrapper().body, nullptr);
  EXPECT_EQ(Eval("return BTL_IsVisible()"), "false");

  test_support::expect_golden("tests/script/api/golden/battle_run.txt", text);
}

TEST_F(BattleFunctions, TheLooksAnswerFalseWithoutAWorldAndCheckTheirArguments) {
  Expect({
      {"return _BTL_LookPlayer(1)", "false"},
      {"return _BTL_LookBoss(1, 0, 0, 0)", "false"},
      {"return BTL_FinishAsSoonAsPossible()", "false"},
      {"return BTL_IsRainFloor()", "false"},
  });
  EXPECT_NE(Eval("return _BTL_LookBoss(1)").find("error in function '_BTL_LookBoss'"), std::string::npos);
  EXPECT_NE(Eval("return _BTL_SetActive(true)").find("error in function '_BTL_SetActive'"), std::string::npos);
}

// The player's cell in script positions, its direction and the enemy count:
// none, -1 and 0 without a world or a player, then the running world's.
TEST_F(BattleFunctions, ThePlayersCellAndTheEnemiesAsTheScriptsReadThem) {
  const char* reads = "return table.concat({BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir(), "
                      "BTL_GetEnemyCount(), tostring(BTL_IsStopTheWorld())}, ' ')";
  const std::string nothing = "-2147483648 -2147483648 -1 0 false";
  EXPECT_EQ(Eval(reads), nothing);
  Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "true"}});
  EXPECT_EQ(Eval(reads), nothing);
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  ASSERT_NE(world, nullptr);
  const ostrel::stratum::rect_t room = world->stratum.floor->room_rect(0);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  auto player = world->make_player_unit(ostrel::battle::unit::unit_args_new(
      world, world->stratum_cell, &player_row, {room.x0 + 1, room.y0}, 6, 0x01, table));
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  // Two units with a hostile byte (the second as a fallen one would be) and
  // one without.
  const ostrel::info::unitinf_t enemy_row = battle_test::unit_row(0x00000003);
  for (const std::uint32_t type : {0x0100u, 0x0200u, 0x0000u}) {
    auto unit = world->make_player_unit(ostrel::battle::unit::unit_args_new(
        world, world->stratum_cell, &enemy_row, {room.x0, room.y0}, 0, type, table));
    world->units[static_cast<std::int32_t>(unit->serial)] = unit;
  }
  world->state.stop_the_world = std::make_unique<ostrel::battle::system_t::state_t::stop_the_world_t>();
  EXPECT_EQ(Eval(reads), std::to_string(room.x0 - 1) + " " + std::to_string(room.y0 - 2) + " 6 2 true");
  EXPECT_NE(Eval("return BTL_GetPlayerX(1)").find("error in function 'BTL_GetPlayerX'"), std::string::npos);
}

TEST_F(BattleFunctions, PlacementAndRestoreWithoutAWorld) {
  Expect({
      {"return _BTL_SetPlayer(0, 0, 4)", "false"},
      {"return _BTL_SetPlayer(0/0, 0/0, -1)", "false"},
      {"return BTL_HasRestore()", "false"},
      {"return BTL_RestoreData()", "false"},
  });
  struct bad_call_t {
    const char* call;
    const char* report;
  };
  const bad_call_t bad[] = {
      {"return _BTL_SetPlayer(0, 0)", "error in function '_BTL_SetPlayer'."},
      {"return BTL_RestoreData(1)", "error in function 'BTL_RestoreData'.\n     argument #1 is 'number'"},
      {"return BTL_HasRestore(true)", "error in function 'BTL_HasRestore'.\n     argument #1 is 'boolean'"},
  };
  for (const bad_call_t& b : bad) EXPECT_NE(Eval(b.call).find(b.report), std::string::npos) << b.call;

  // Damaged held bytes are taken and refused; no battle world is left.
  ostrel::data::game_sections().battle = {1, 2, 3};
  Expect({
      {"return BTL_HasRestore()", "true"},
      {"return BTL_RestoreData()", "false"},
      {"return BTL_HasRestore()", "false"},
  });
  EXPECT_EQ(ostrel::battle::running_system(), nullptr);
}

TEST_F(BattleFunctions, SpecialStopsReadTheirTableOnTheRunningWorld) {
  script_api::BindBattleOwnFunctions(L());
  Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "true"}});
  test_support::log_capture_t log;
  EXPECT_EQ(Eval("return select('#', BTL_AddInitialStopSp({50, {}, 'x'}))"), "0");
  EXPECT_NE(log.text().find("BTL_AddInitialStopSp: empty x[2]"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("BTL_AddInitialStopSp: unknown x[3]"), std::string::npos) << log.text();
}

TEST_F(BattleFunctions, AFloorProfilePastTheGeneratorsBoundsIsRefusedAtOnce) {
  // A room record of a thousand by a thousand coarse cells would generate
  // for hours; the floor build fails with the generator's error instead.
  test_support::fld_record_t room = battle_test::room_record(1);
  room.i32(4, 1000);
  room.i32(8, 1000);
  ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {room}));
  test_support::log_capture_t log;
  const auto started = std::chrono::steady_clock::now();
  Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "false"}});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_NE(log.text().find(ROGUE::split_rect_error), std::string::npos) << log.text();
}

}  // namespace
}  // namespace script_test
