// The party functions seen from Lua: players and the active one, the
// player's level, valets with their levels and activation, and the in-battle
// branches through the battle seam.
#include <string>
#include <vector>

#include "data/game_sections.h"
#include "data/valets.h"
#include "tests/script/api/data_api_fixture.h"

namespace script_test {
namespace {

using ostrel::data::game_sections;

constexpr std::int32_t kPartyValet = 0x01000101;

class PlayerValetFunctions : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    // The index is the level and the value the experience at which it begins: level 2 starts at
    // 100, level 3 at 250, level 5 at 600. The expected numbers of the level tests are differences
    // and limits taken from this table.
    PutLevels({0, 0, 100, 250, 400, 600});
    fld_record_t valet = items_test::unit_row(kPartyValet, 1);
    valet.u8(33, 2).f32(44, 30.0f);
    // The unit row and the configuration must be in place before a valet is made; the tests count
    // on one that starts at level 2 and stops at level 4.
    PutUnits({valet});
    items_test::put_config({{6, 5}, {7, 4}});
  }
  // A failed ASSERT leaves only this helper, so the calling test goes on and fails again at its
  // own expectations.
  static void MakeValet() { ASSERT_NE(ostrel::data::create_valet(kPartyValet, 99).record, nullptr); }
  static std::string Id(std::int32_t id) { return std::to_string(id); }
};

TEST_F(PlayerValetFunctions, PlayersEnterLeaveAndTakeTurnsOutsideABattle) {
  // The rows run in order on the same party. Players entered as 3, 1, 7 are walked by rising id
  // and wrap at both ends: 1 back to 7, 7 on to 1. 0 stands for no active player and is refused as
  // an id; leaving with an id that never entered still answers true. Once 3 is the only player
  // left, the next one is 0.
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

TEST_F(PlayerValetFunctions, DuringABattleTheWorldSwitchesThePlayer) {
  std::vector<std::int32_t> asked;
  auto& seam = script_api::BattleDataSeam();
  seam.running_battle = [] { return true; };
  // The comma operator notes the id first and then gives the answer, so the refused 7 is recorded
  // too.
  seam.set_active_player = [&](std::int32_t id) { return asked.push_back(id), id != 7; };
  Eval("BTL_EnterPlayer(3) BTL_EnterPlayer(7)");
  Expect({
      {"return _BTL_SetActivePlayer(3)", "true"},
      {"return BTL_GetActivePlayer()", "0"},
      {"return BTL_NextActivePlayer()", "3"},
      {"return _BTL_SetActivePlayer(7)", "false"},
  });
  // The second 3 comes from BTL_NextActivePlayer. In a battle the accepted switch is left to the
  // seam and not stored by the script function, so the active player still reads 0 and the next
  // one is again the lowest id.
  EXPECT_EQ(asked, (std::vector<std::int32_t>{3, 3, 7}));
}

TEST_F(PlayerValetFunctions, PlayerLevelAndExperience) {
  // The setters answer a code, not a difference: 2 for a rise, -1 for a drop, 0 for no change.
  // Going from 3 to 1 therefore gives -1. Level 0 is taken as level 1 and negative experience as
  // 0.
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
  // Asking must not create the record; the player simply counts as not alive while there is none.
  EXPECT_EQ(game_sections().status, nullptr);

  // This creates the record. The reference stays bound to it, so the changes made by the script
  // calls below are seen through it.
  auto& status = ostrel::data::status_section().get_for_update();
  status.hit_points = -3.0;
  status.magic_points = 50;
  ostrel::data::set_ivalue(14, 20);
  EXPECT_EQ(Eval("return BTL_IsPlayerAlive()"), "false");
  status.hit_points = 1.0;
  EXPECT_EQ(Eval("return BTL_IsPlayerAlive()"), "true");
  Eval("BTL_OnChangeMP(30)");
  EXPECT_EQ(status.magic_points, 50);  // clamped to the cap 20, then 30 added

  int refreshed = 0;
  script_api::BattleDataSeam().on_change_mp = [&] { ++refreshed; };
  Eval("BTL_OnChangeMP(0)");
  EXPECT_EQ(refreshed, 0);  // no battle runs
  script_api::BattleDataSeam().running_battle = [] { return true; };
  Eval("BTL_OnChangeMP(0)");
  EXPECT_EQ(refreshed, 1);
  // A change of 0 leaves the points at 50 although the cap is 20: the clamp is skipped and a
  // running battle is just refreshed.
  EXPECT_EQ(status.magic_points, 50);
}

TEST_F(PlayerValetFunctions, BossAliveReadsTheResultBeforeTheWorld) {
  auto& seam = script_api::BattleDataSeam();
  seam.boss_alive = [] { return true; };
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "false");
  seam.running_battle = [] { return true; };
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "true");
  // The seam still says that the boss lives; the stored result must win over it.
  auto& result = game_sections().result.get_for_update();
  result.result = 2;
  result.boss_alive = false;
  EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "false");
}

TEST_F(PlayerValetFunctions, FloorInitialisationCopiesTheFlagWordThenRunsTheEntrySteps) {
  std::vector<std::string> calls;
  auto& seam = script_api::BattleDataSeam();
  seam.floor_flag_word = [] { return 0x1234u; };
  seam.floor_entry_items = [&] { calls.push_back("items"); };
  seam.floor_entry_flags = [&] { calls.push_back("flags"); };
  Eval("BTL_OnInitializedFloor()");
  // Without a battle neither entry step may run.
  EXPECT_TRUE(calls.empty());
  seam.running_battle = [] { return true; };
  Eval("BTL_OnInitializedFloor()");
  EXPECT_EQ(calls, (std::vector<std::string>{"items", "flags"}));
  EXPECT_EQ(ostrel::data::dungeon_section().get().floor_word, 0x1234u);
}

TEST_F(PlayerValetFunctions, AValetGrowsAndLeaves) {
  const std::string v = Id(kPartyValet);
  Expect({
      {"return BTL_IsValetExist(0)", "false"},
      {"return BTL_GetTenderExp(" + std::string(v) + ")", "100"},
      {"return BTL_SetValetLevel(" + v + ", 3)", "0"},
  });
  MakeValet();
  // BTL_GetTenderExp gives the width of the current level, 250 - 100 = 150 at level 2, and
  // BTL_GetRemainExp what is missing to the next, 400 - 260 = 140. Erasing takes the activation
  // along, and erasing an id that is not held answers true, except for 0.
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

TEST_F(PlayerValetFunctions, ActivationIsRefusedDuringABattle) {
  MakeValet();
  script_api::BattleDataSeam().running_battle = [] { return true; };
  EXPECT_EQ(Eval("return BTL_SetValetActive(" + Id(kPartyValet) + ", true)"), "false");
  EXPECT_TRUE(game_sections().avalet.get().empty());
  // The arguments are checked before the battle is, so the missing flag gives an error here and
  // not the plain refusal.
  EXPECT_NE(Eval("BTL_SetValetActive(1)").find("'boolean' expected"), std::string::npos);
}

}  // namespace
}  // namespace script_test
