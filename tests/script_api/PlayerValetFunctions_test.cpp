// The party functions seen from Lua: players and the active one, the
// player's level, valets with their levels and activation, and the in-battle
// branches on a running battle world.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camp/camp_service.h"
#include "data/game_sections.h"
#include "data/valets.h"
#include "interface/describe.h"
#include "tests/script_api/data_api_fixture.h"
#include "tests/script_api/running_battle_fixture.h"

namespace script_test {
namespace {

using ostrel::data::game_sections;

// Runs short Lua snippets against the party functions and compares their text results, then looks
// into the data sections they wrote. The first fixture has no battle, so the functions work on the
// saved sections alone. The second has a running world, which may refuse a switch, supply the boss
// or refresh the gauge. Rows handed to one Expect share their state and run in order, so a row
// often depends on those before it.
constexpr std::int32_t kPartyValet = 0x01000101;

class PlayerValetFunctions : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    // Indexed by level, each value is the total experience at which that level begins: level 2 at
    // 100, level 3 at 250, level 4 at 400, level 5 at 600. The expected numbers below follow from
    // this table.
    PutLevels({0, 0, 100, 250, 400, 600});
    fld_record_t valet = items_test::unit_row(kPartyValet, 1);
    valet.u8(33, 2).f32(44, 30.0f);
    PutUnits({valet});
    items_test::put_config({{6, 5}, {7, 4}});
  }
  // ASSERT_NE leaves only this helper when it fails, not the test that called it.
  static void MakeValet() { ASSERT_NE(ostrel::data::create_valet(kPartyValet, 99).record, nullptr); }
  static std::string Id(std::int32_t id) { return std::to_string(id); }
};

// Entering does not activate anyone, so the active player starts as 0. Turns go round in order of
// id, not of entry: after 3, 1 and 7 enter, next gives 1 then 3, and previous gives 1 then wraps
// to 7. Leaving succeeds even for 9, who never entered. Once only the active player 3 remains,
// next answers 0.
TEST_F(PlayerValetFunctions, PlayersEnterLeaveAndTakeTurnsOutsideABattle) {
  Expect({
      {"return BTL_EnterPlayer(0)", "false"},
      {"return BTL_EnterPlayer(3)", "true"},
      {"return BTL_EnterPlayer(1)", "true"},
      {"return BTL_EnterPlayer(7)", "true"},
      {"return BTL_IsExistPlayer(3)", "true"},
      {"return BTL_LeavePlayer(9)", "true"},
      {"return BTL_GetActivePlayer()", "0"},
      {"return BTL_NextActivePlayer()", "1"},
      {"return BTL_NextActivePlayer()", "3"},
      {"return BTL_PrevActivePlayer()", "1"},
      {"return BTL_PrevActivePlayer()", "7"},
      {"return BTL_NextActivePlayer()", "1"},
      {"return _BTL_SetActivePlayer(0)", "false"},
      {"return _BTL_SetActivePlayer(3)", "true"},
      {"return BTL_GetActivePlayer()", "3"},
      {"BTL_LeavePlayer(1) BTL_LeavePlayer(7) return BTL_NextActivePlayer()", "0"},
  });
}

// The setters answer the kind of change, not the number of levels: 2 for a rise, -1 for a fall, 0
// for none. So going from level 3 down to 1 gives -1. Level 0 is raised to 1 and negative
// experience to 0, and a threshold counts as reached: exactly 250 is level 3.
TEST_F(PlayerValetFunctions, PlayerLevelAndExperience) {
  Expect({
      {"return BTL_SetPlayerLevel(3)", "2"},
      {"return BTL_SetPlayerLevel(0)", "-1"},
      {"return BTL_GetPlayerLevel() .. ' ' .. BTL_GetPlayerExp()", "1 0"},
      {"return BTL_SetPlayerLevel(0)", "0"},
      {"return BTL_SetPlayerExp(-50)", "0"},
      {"return BTL_GetPlayerExp()", "0"},
      {"BTL_SetPlayerExp(120) return BTL_GetPlayerLevel()", "2"},
      {"BTL_SetPlayerExp(250) return BTL_GetPlayerLevel()", "3"},
      {"return BTL_GetPlayerBestLevel()", "3"},
  });
}

TEST_F(PlayerValetFunctions, HitAndMagicPointsOfTheStatusRecord) {
  EXPECT_EQ(Eval("return BTL_IsPlayerAlive()"), "false");
  EXPECT_EQ(Eval("return _BTL_IsValetAlive(" + Id(kPartyValet) + ")"), "true");
  // Asking whether someone is alive must not create the status record; it first comes into being
  // with get_for_update below.
  EXPECT_EQ(game_sections().status, nullptr);

  auto& status = ostrel::data::status_section().get_for_update();
  status.hit_points = -3.0;
  status.magic_points = 50;
  ostrel::data::set_ivalue(14, 20);
  EXPECT_EQ(Eval("return BTL_IsPlayerAlive()"), "false");
  // Exactly one hit point is enough to be alive.
  status.hit_points = 1.0;
  EXPECT_EQ(Eval("return BTL_IsPlayerAlive()"), "true");
  Eval("BTL_OnChangeMP(30)");
  EXPECT_EQ(status.magic_points, 50);  // clamped to the cap 20, then 30 added
  // A change of zero leaves the record alone; had the clamp run, 50 would have dropped to the cap
  // of 20.
  Eval("BTL_OnChangeMP(0)");  // no battle runs: nothing to refresh
  EXPECT_EQ(status.magic_points, 50);
}

TEST_F(PlayerValetFunctions, WithoutABattleNoBossStandsAndNoFloorStarts) {
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "false");
  auto& result = game_sections().result.get_for_update();
  result.result = 2;
  result.boss_alive = true;
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "true") << "a finished battle's result answers";
  // A non-zero marker, so that a call which wrongly cleared or copied the word without a battle
  // would show.
  ostrel::data::dungeon_section().get_for_update().floor_word = 0x55u;
  Eval("BTL_OnInitializedFloor()");
  EXPECT_EQ(ostrel::data::dungeon_section().get().floor_word, 0x55u);
}

// Before the valet exists, the experience asked for is that of level 1, 100 - 0. Once made, it
// starts at level 2, which needs 250 - 100 = 150. At 260 it is level 3 with 400 - 260 = 140 to go.
// Adding 1000 would pass level 5, but the top level is 4, so it stops at 599, one short of 600.
// Erasing also ends the activation, and succeeds for an id not held, but not for 0.
TEST_F(PlayerValetFunctions, AValetGrowsAndLeaves) {
  const std::string v = Id(kPartyValet);
  Expect({
      {"return BTL_IsValetExist(0)", "false"},
      {"return BTL_GetTenderExp(" + std::string(v) + ")", "100"},
      {"return BTL_SetValetLevel(" + v + ", 3)", "0"},
  });
  MakeValet();
  Expect({
      {"return BTL_IsValetExist(" + v + ")", "true"},
      {"return BTL_GetValetCount()", "1"},
      {"return BTL_GetValetLevel(" + v + ")", "2"},
      {"return BTL_GetValetMinLevel(" + v + ")", "2"},
      {"return _BTL_GetValetMaxLevel(0)", "4"},
      {"return BTL_GetTenderExp(" + v + ")", "150"},
      {"return BTL_SetValetExp(" + v + ", 260)", "2"},
      {"return BTL_GetValetLevel(" + v + ")", "3"},
      {"return BTL_GetRemainExp(" + v + ")", "140"},
      {"return BTL_AddValetExp(" + v + ", 1000)", "2"},
      {"return BTL_GetValetLevel(" + v + ")", "4"},
      {"return BTL_SetValetLevel(" + v + ", 2)", "-1"},
      {"return BTL_SetValetActive(" + v + ", true)", "true"},
      {"return BTL_IsValetActive(" + v + ")", "true"},
      {"return BTL_SetValetActive(0, true)", "false"},
      {"return BTL_EraseValet(" + v + ")", "true"},
      {"return BTL_IsValetExist(" + v + ")", "false"},
      {"return BTL_IsValetActive(" + v + ")", "false"},
      {"return BTL_EraseValet(5)", "true"},
      {"return BTL_EraseValet(0)", "false"},
  });
  // The most experience the valet held (capped below level 5) stays its best.
  EXPECT_EQ(game_sections().bexp.get().at(kPartyValet), 599);
}

// The in-battle branches, on a running battle world.
class PlayerValetInBattle : public RunningBattle {
 protected:
  // A camp scene that runs, so the world lets the player switch before its
  // main node is ready.
  class open_camp_t : public ostrel::camp::camp_service_t {
   public:
    bool camp_running() override { return true; }
  };
};

TEST_F(PlayerValetInBattle, TheWorldSwitchesThePlayer) {
  // Both ids enter the party, but only kHero gets a unit row; the world cannot switch to the
  // other.
  constexpr std::int32_t kHero = 0x01000003, kNoRow = 0x01000007;
  PutUnits({fld_record_t(76).i32(0, kHero).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1)});
  Eval("BTL_EnterPlayer(" + std::to_string(kHero) + ") BTL_EnterPlayer(" + std::to_string(kNoRow) + ")");
  const std::string set_hero = "return _BTL_SetActivePlayer(" + std::to_string(kHero) + ")";
  EXPECT_EQ(Eval(set_hero), "false") << "no main node and no camp: the world refuses";
  // A refused switch leaves the active player as it was.
  EXPECT_EQ(Eval("return BTL_GetActivePlayer()"), "0");
  ostrel::camp::camp_service_slot().install(std::make_shared<open_camp_t>());
  Expect({
      {set_hero, "true"},
      {"return BTL_GetActivePlayer()", std::to_string(kHero)},
      {"return BTL_NextActivePlayer()", "0"},
      {"return _BTL_SetActivePlayer(" + std::to_string(kNoRow) + ")", "false"},
  });
  // The world's own player object must have changed too, and the refused switch to kNoRow must not
  // have replaced it.
  const auto player = world->active_player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->data_id(), kHero);
}

TEST_F(PlayerValetInBattle, AMagicPointChangeRefreshesTheGauge) {
  ostrel::data::set_ivalue(14, 20);
  ostrel::data::status_section().get_for_update().magic_points = 5;
  // Runs the screen and empties the journal first, so that only calls made after this point are
  // counted.
  screen->run();
  screen->journal.clear();
  Eval("BTL_OnChangeMP(0)");
  screen->run();
  EXPECT_TRUE(screen->journal.empty()) << "no player on the floor";
  PlacePlayer({room.x0, room.y0});
  // 5 + 3 = 8 under the cap of 20, and these are the two numbers the gauge call must carry.
  Eval("BTL_OnChangeMP(3)");
  screen->run();
  EXPECT_EQ(screen->journal, (std::vector<std::string>{ostrel::Interface::describe("make_mp_callback", 8.0, 20.0, false)}));
}

TEST_F(PlayerValetInBattle, BossAliveReadsTheResultBeforeTheWorld) {
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "false");
  ostrel::info::unitinf_t row{};
  row.id = 0x21000500;
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  // The boss is built as a player_unit_t, whose life follows the status record, so the test can
  // move it across the one-point limit by writing hit_points.
  auto boss = std::make_shared<ostrel::battle::unit::player_unit_t>(ostrel::battle::unit::unit_args_new(
      world, world->stratum_cell, &row, {room.x0, room.y0}, 4, 0x0200, table));
  world->units[static_cast<std::int32_t>(boss->serial)] = boss;
  ostrel::data::status_section().get_for_update().hit_points = 5.0;
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "true");
  ostrel::data::status_section().get_for_update().hit_points = 0.5;
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "false") << "below one hit point";
  ostrel::data::status_section().get_for_update().hit_points = 5.0;
  // The boss still stands in the world with 5 hit points, so a false answer can only come from the
  // finished result.
  auto& result = game_sections().result.get_for_update();
  result.result = 2;
  result.boss_alive = false;
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "false");
}

TEST_F(PlayerValetInBattle, FloorInitialisationCopiesTheDifficultysRevealWord) {
  auto difficulty = ostrel::info::difficultyinf_t::default_record();
  const std::uint32_t word = 0x1234u;
  // The word is written by its byte offset in the record; memcpy does this without a misaligned or
  // wrongly typed access.
  std::memcpy(reinterpret_cast<unsigned char*>(&difficulty) + 176, &word, sizeof word);
  world->difficulty = &difficulty;
  Eval("BTL_OnInitializedFloor()");
  EXPECT_EQ(ostrel::data::dungeon_section().get().floor_word, word);
  // The world outlives this local record, so the pointer is taken back before the record goes out
  // of scope.
  world->difficulty = nullptr;
}

TEST_F(PlayerValetInBattle, ActivationIsRefusedDuringABattle) {
  EXPECT_EQ(Eval("return BTL_SetValetActive(1, true)"), "false");
  EXPECT_TRUE(game_sections().avalet.get().empty());
  // Arguments are checked during a battle as well: a missing flag raises an error instead of
  // answering false.
  EXPECT_NE(Eval("BTL_SetValetActive(1)").find("'boolean' expected"), std::string::npos);
}

}  // namespace
}  // namespace script_test
