// The battle family's functions on the game data, seen from Lua: choosing
// and advancing floors, the floor table, floor names, the latest result and
// the functions with a fixed answer.
#include <string>

#include "data/dropped.h"
#include "data/game_sections.h"
#include "tests/script_api/data_api_fixture.h"

namespace script_test {
namespace {

using ostrel::data::game_sections;

// Checks the script functions that pick a floor, step through its phases and answer questions
// about it, on a table of three cave rows and two maze rows. Tests run Lua chunks and then read
// the game variables back: variable 6 packs type, number and flags, 7 holds the serial and 18 the
// level. The current floor lives in those variables from one chunk to the next, so the order of
// the calls inside a test matters. Later tests turn to names, the latest battle result and
// functions whose answer stays fixed whatever was set before.
constexpr std::int32_t kCave = 0x25000001;
constexpr std::int32_t kMaze = 0x25100009;

// A btFloor row: serial, level, dungeon id, floor number, type and flags.
fld_record_t floor_row(std::int32_t serial, std::int32_t level, std::int32_t dungeon, std::uint32_t number,
                       std::uint32_t type, std::uint32_t flags = 0) {
  fld_record_t r(168);
  // The word at offset 12 holds the number in bits 0 to 15, the type in 16 to 23 and the flags
  // from 24 up. Cave floor 3 with type 3 and flag 0x01 becomes 0x01030003.
  r.i32(0, serial).i32(4, level).i32(8, dungeon).u32(12, number | type << 16 | flags << 24);
  return r;
}

class BattleDataFunctions : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    // Row 1003 is listed first although 1001 is the cave's entry, so the tests below do not rest
    // on the entry coming first in the list.
    ASSERT_TRUE(test_support::put_fld_table(
        "btFloor", 168,
        {floor_row(1003, 13, kCave, 3, 3, 0x01), floor_row(1001, 11, kCave, 1, 0), floor_row(1002, 12, kCave, 2, 4),
         floor_row(2001, 21, kMaze, 1, 2), floor_row(2002, 22, kMaze, 2, 3, 0x04)}));
  }
  static std::string Var(unsigned index) { return std::to_string(ostrel::data::ivalue(index)); }
  // "type number level serial" of the current floor.
  static std::string Floor() {
    // Unpacks the layout that floor_row writes. 0x02020003 gives type 2 and number 3, and bit 0x02
    // of the top byte adds " pre_boss".
    const auto w = static_cast<std::uint32_t>(ostrel::data::ivalue(6));
    return std::to_string(w >> 16 & 0xFF) + " " + std::to_string(w & 0xFFFF) + " " + Var(18) + " " + Var(7) +
           (w >> 24 & 0x02 ? " pre_boss" : "");
  }
};

// The first argument may be a dungeon id or a floor serial; either way the answer is the dungeon
// id, or 0 when neither is found.
TEST_F(BattleDataFunctions, InitFloorSetsTheContextAndEntersTheFirstRow) {
  EXPECT_EQ(Eval("return _BTL_InitFloor(" + std::to_string(kCave) + ", 0, 5, true)"), std::to_string(kCave));
  EXPECT_EQ(Floor(), "0 1 11 1001");
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_kind, 0);
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_level, 0);
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_value, 5);

  // Serial 2001 answers with its dungeon, kMaze. The last argument may be nil, but leaving it out
  // is an error, as the end of this test shows.
  EXPECT_EQ(Eval("return _BTL_InitFloor(2001, 1, 0, nil)"), std::to_string(kMaze));
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_kind, 1);
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_level, 2);
  EXPECT_EQ(Floor(), "3 1 21 2001");  // a maze skips the rest phase
  EXPECT_EQ(Eval("return DAT_GetMazeRank()"), "2");

  EXPECT_EQ(Eval("return _BTL_InitFloor(4242, 0, 0, false)"), "0");
  // Said at the script's line, with the number as the script wrote it.
  EXPECT_NE(log.text().find("test:1: _BTL_InitFloor: error: floor not found. 4242 (0x1092): btFloor has no row of "
                            "that id, nor one of that serial\r\n"),
            std::string::npos)
      << log.text();
  // A failed call leaves the floor entered before it in place.
  EXPECT_EQ(Floor(), "3 1 21 2001");
  EXPECT_NE(Eval("_BTL_InitFloor(1001, 0, 0)").find("'boolean' expected"), std::string::npos);
}

TEST_F(BattleDataFunctions, FloorsAdvanceThroughTheirPhases) {
  // Entry 78 is the chance of a monster phase on a normal floor; 0.0 rules it out, so the steps
  // below are fixed.
  items_test::put_config({{78, 0.0}});
  Expect({
      {"return _BTL_NextFloor(false, false, false, false)", "false"},  // no current floor
      {"_BTL_InitFloor(1001, 0, 0, false) return _BTL_NextFloor(false, true, false, false)", "true"},
  });
  EXPECT_EQ(Floor(), "4 2 12 1002");  // the event row is entered as it is
  Eval("_BTL_NextFloor(false, false, false, false)");
  EXPECT_EQ(Floor(), "0 2 12 1002");  // the event phase became the floor
  Eval("_BTL_NextFloor(false, false, false, false)");
  // Row 1003 has type 3 but is first entered as phase 2 with the pre_boss flag. The next step
  // reaches type 3 on the same row.
  EXPECT_EQ(Floor(), "2 3 13 1003 pre_boss");
  Eval("_BTL_NextFloor(false, false, false, false)");
  EXPECT_EQ(Floor(), "3 3 13 1003");
  // With the third argument true, the boss floor goes on to phase 4 of the same row instead of
  // leaving it.
  Eval("_BTL_NextFloor(false, false, true, false)");
  EXPECT_EQ(Floor(), "4 3 13 1003");

  // Variable 22 marks a pending monster phase. _BTL_InitFloor clears it, so it is set again
  // afterwards; the next step then enters phase 1 although the chance is 0.0.
  ostrel::data::set_ivalue(22, 1);
  Eval("_BTL_InitFloor(1001, 0, 0, false)");
  EXPECT_EQ(Var(22), "0");
  ostrel::data::set_ivalue(22, 1);
  Eval("_BTL_NextFloor(false, true, false, false)");
  EXPECT_EQ(Floor(), "1 1 11 1001");  // a pending monster phase

  Eval("_BTL_InitFloor(1003, 0, 0, false)");
  Eval("_BTL_NextFloor(true, false, false, false)");
  // Row 2001 appears with its own type 2 here, while entering it directly in the test above gave
  // type 3.
  EXPECT_EQ(Floor(), "2 1 21 2001");  // skipping the boss moves on

  // Variable 33 names the serial to enter next and works once: it reads 0 after the step. The same
  // step also clears flag_f and value_g of the run record.
  ostrel::data::set_ivalue(33, 1002);
  auto& record = ostrel::data::dungeon_section().get_for_update();
  record.flag_f = true;
  record.value_g = 5;
  Eval("_BTL_NextFloor(true, false, false, false)");
  EXPECT_FALSE(record.flag_f);
  EXPECT_EQ(record.value_g, 0);
  EXPECT_EQ(Floor(), "4 2 12 1002");  // the override names the next row
  EXPECT_EQ(Var(33), "0");
}

TEST_F(BattleDataFunctions, EveryNormalFloorHasAMonsterPhaseAtFullChance) {
  items_test::put_config({{78, 1.0}});
  Eval("_BTL_InitFloor(1001, 0, 0, false)");
  EXPECT_EQ(Eval("return _BTL_NextFloor(false, true, false, false)"), "true");
  EXPECT_EQ(Floor(), "1 1 11 1001");
  EXPECT_EQ(ostrel::data::dungeon_section().get().value_e, 1001);  // the last monster phase
}

TEST_F(BattleDataFunctions, AnEvenChanceDrawsFromTheRunRecordAndRepeatsWithIt) {
  items_test::put_config({{78, 0.5}});
  // The unsigned product wraps, which gives four different words. They stay the same for both
  // rounds.
  for (unsigned i = 8; i <= 11; ++i) ostrel::data::set_ivalue(i, static_cast<std::int32_t>(0x9E3779B9u * i));
  std::string first, second;
  for (std::string* outcome : {&first, &second}) {
    // A fresh record starts the draws over, so the second round must repeat the first.
    ostrel::data::replace_dungeon_record();
    // Each pass enters row 1001 anew and steps once; the first character kept is the phase, 1 or
    // 4.
    for (int i = 0; i < 16; ++i) {
      Eval("_BTL_InitFloor(1001, 0, 0, false) _BTL_NextFloor(false, true, false, false)");
      *outcome += Floor().substr(0, 1);
    }
  }
  EXPECT_EQ(first, second) << first;
  // Two equal strings would also come from a draw that never varies, so both outcomes have to
  // occur.
  EXPECT_NE(first.find('1'), std::string::npos) << first;
  EXPECT_NE(first.find('4'), std::string::npos);  // no monster phase: on to the event row
}

// For an unknown serial such as 77 the answer is 0, except that _BTL_GetFloorNo gives the number
// back. The entry lookup takes a serial or a dungeon id, and the boss lookup answers 2002 for the
// boss floor itself.
TEST_F(BattleDataFunctions, TheFloorTable) {
  Expect({
      {"return _BTL_GetStageID(1002)", std::to_string(kCave)},
      {"return _BTL_GetStageID(77)", "0"},
      {"return _BTL_GetFloorNo(1003)", "3"},
      {"return _BTL_GetFloorNo(77)", "77"},
      {"return _BTL_GetFloorLevel(2002)", "22"},
      {"return _BTL_GetFloorLevel(77)", "0"},
      {"return _BTL_GetTerrain(1001)", std::to_string(kCave)},
      {"return _BTL_GetTerrain(77)", "0"},
      {"return BTL_FindEntryFloorSerial(1003)", "1001"},
      {"return BTL_FindEntryFloorSerial(" + std::to_string(kMaze) + ")", "2001"},
      {"return BTL_FindEntryFloorSerial(77)", "0"},
      {"return BTL_FindBossFloorSerial(1001)", "1003"},
      {"return BTL_FindBossFloorSerial(2002)", "2002"},
      {"return BTL_FindBossFloorSerial(77)", "0"},
  });
}

TEST_F(BattleDataFunctions, FloorNames) {
  // The maze gets no text, so the name of floor 2001 is empty.
  items_test::put_texts({{1, kCave, {"Cave"}},
                         {0, 173, {"%s (last)"}},
                         {0, 169, {"%s %dF"}},
                         {0, 172, {"%s B%d"}}});
  // _BTL_GetFloorNameEx takes its number from the current floor, not from its argument: asked for
  // 1003 while on floor 1 it says 1F, and asked for 1001 while on the boss floor 3 it says B3.
  Eval("_BTL_InitFloor(1001, 0, 0, false)");
  Expect({
      {"return _BTL_GetFloorName(1001)", "Cave"},
      {"return _BTL_GetFloorName(1003)", "Cave (last)"},
      {"return _BTL_GetFloorName(2001) == ''", "true"},
      {"return _BTL_GetFloorNameEx(1003)", "Cave 1F"},
      {"_BTL_InitFloor(1003, 0, 0, false) _BTL_NextFloor(false, false, false, false) "
       "return _BTL_GetFloorNameEx(1001)",
       "Cave B3"},
  });
}

// The second part of the name follows Difficulty (1, -3 and 2 here); the first part changes once
// the maze run has been entered.
TEST_F(BattleDataFunctions, DropTableNames) {
  Expect({
      {"SetVar('Difficulty', 1) return BTL_GetDropInfName()", "droppedinf_nml_dungeon_t+droppedinf_easy_t"},
      {"SetVar('Difficulty', -3) return BTL_GetDropInfName()", "droppedinf_nml_dungeon_t+droppedinf_veryeasy_t"},
      {"SetVar('Difficulty', 2) _BTL_InitFloor(2001, 1, 0, false) return BTL_GetDropInfName()",
       "droppedinf_kaeraz2_t+droppedinf_nightmare_t"},
  });
}

TEST_F(BattleDataFunctions, LatestResultReadsZeroForNoneWhileABattleBodyExists) {
  // Without a battle, a result of 0 still reads as -1. With one, value and flags read 0 until a
  // result is set, although they are stored: after result 3 the flags show the 512 set earlier.
  Expect({
      {"return BTL_GetLatestResult()", "-1"},
      {"return BTL_SetLatestResult(0)", "true"},
      {"return BTL_GetLatestResult()", "-1"},
      {"BTL_SetLatestValue(7) return BTL_GetLatestValue()", "7"},
      {"return BTL_IsSacrifice()", "false"},
      {"BTL_SetLatestFlags(512) return BTL_IsSacrifice()", "true"},
  });
  // A new battle starts without a result; what is set after it stands.
  Expect({
      {"return _BTL_Initialize()", "true"},
      {"BTL_SetLatestValue(7) BTL_SetLatestFlags(512) "
       "return BTL_GetLatestResult() .. BTL_GetLatestValue() .. BTL_GetLatestFlags()",
       "000"},
      {"BTL_SetLatestResult(3) return BTL_GetLatestResult() .. ' ' .. BTL_GetLatestFlags()", "3 512"},
  });
  Eval("_BTL_Release()");
}

TEST_F(BattleDataFunctions, KeptBattleAndFixedAnswers) {
  EXPECT_EQ(Eval("return BTL_HasRestore()"), "false");
  // BTL_HasRestore looks at whether bytes are held, not at whether they can be restored, so three
  // arbitrary ones are enough.
  game_sections().battle = {1, 2, 3};
  EXPECT_EQ(Eval("return BTL_HasRestore()"), "true");
  // Two delivery items are really there, yet DAT_GetDeliveryCount answers 0. The setters below
  // likewise run before their getters to show that they change nothing.
  game_sections().delivery.get_for_update().items.resize(2);
  Expect({
      {"BTL_SetCurseRate(3) return BTL_GetCurseRate()", "0"},
      {"BTL_SetMutantRate(3) return BTL_GetMutantRate() .. BTL_GetMutantLevel()", "00"},
      {"BTL_SetDebugCameraAt(1, 2, 3) return BTL_GetDebugCameraAtX() .. BTL_GetDebugCameraAtY() .. "
       "BTL_GetDebugCameraAtZ()",
       "000"},
      {"return _BTL_AddRescuedItem(1, 2, 3)", "false"},
      {"return BTL_RequestRescue(1)", "false"},
      {"return BTL_GetRescueID() .. BTL_RescueIDtoEnemyRace(4) .. BTL_CanRescue()", "000"},
      {"return BTL_SucceedRescue(1)", "false"},
      {"return BTL_IsSucceedRescue()", "false"},
      {"return BTL_CollectRescue()", "false"},
      {"return DAT_GetDeliveryCount()", "0"},
      {"return type(RequestGameServer('a', 'b'))", "string"},
      {"return RequestGameServer('a', 'b') == ''", "true"},
  });
}

}  // namespace
}  // namespace script_test
