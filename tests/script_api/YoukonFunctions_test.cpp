// Youkon and youriki seen from Lua: limits, costs, ranks, and the guard on
// youkon slots outside the record.
#include <string>

#include "data/game_sections.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "tests/script_api/data_api_fixture.h"

namespace script_test {
namespace {

using ostrel::data::game_sections;

constexpr std::int32_t kYoukonValet = 0x01000101;
constexpr std::int32_t kYoukonPlain = 0x01000102;

// Every test starts from the same valet, with youkon words 0, 10, 20 and 5. The expected answers
// are worked out from these numbers and the config values, so changing one here shifts results in
// several tests.
class YoukonFunctions : public DataApi {
 protected:
  void SetUp() override {
    // Has to come first: the base's reset clears the game data and resets the config, which would
    // undo what is put in below.
    DataApi::SetUp();
    PutLevels({0, 0, 100, 250});
    fld_record_t plain = items_test::unit_row(kYoukonPlain, 1);
    // Apart from its id, this byte is all that sets the plain unit's row off from the valet's;
    // `_BTL_IsActiveYouriki` answers false for it.
    plain.u8(73, 0x04);
    PutUnits({items_test::unit_row(kYoukonValet, 1), plain});
    items_test::put_config(
        {{176, 999}, {177, 50}, {178, 3}, {187, 3}, {188, 10}, {190, 30}, {192, 20}, {7, 3}});
    // Rank 2 teaches skill 0x10000022, rank 3 skill 0x10000033; a level slot
    // in between.
    fld_record_t master(128);
    master.i32(0, kYoukonValet);
    // Slots lie 12 bytes apart, with the skill id first and two 16-bit words after it. In the two
    // rank slots the second word is the rank that `BTL_GetValetYourikiRankSkill` is asked for.
    master.i32(8, 0x10000011).i16(12, 1).i16(14, 5);
    master.i32(20, 0x10000022).i16(24, 32767).i16(26, 2);
    master.i32(32, 0x10000033).i16(36, 32767).i16(38, 3);
    ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
    ostrel::data::valet_record_t* record = ostrel::data::create_valet(kYoukonValet, 99).record;
    ASSERT_NE(record, nullptr);
    // Written straight into the record, past the setters and their limit. The sum is 35, which
    // leaves 15 of the shared 50 free.
    record->youkon[1] = 10;
    record->youkon[2] = 20;
    record->youkon[3] = 5;
  }
  std::string v = std::to_string(kYoukonValet);
};

// The cases run in order on one game, and the setters answer the change made, not the new value: 0
// to 999 gives 999, then taking 1000 stops at 0 and gives -999.
TEST_F(YoukonFunctions, PlayerYoukon) {
  Expect({
      {"return BTL_GetYoukon()", "0"},
      {"return BTL_GetYoukonLimit()", "999"},
      {"return BTL_SetYoukon(2000)", "999"},
      {"return BTL_AddYoukon(-1000)", "-999"},
  });
  // A stored value above the limit of 999 survives an add of zero; it isn't cut down to the limit.
  ostrel::data::set_ivalue(4, 5000);
  EXPECT_EQ(Eval("return BTL_AddYoukon(0)"), "0");
  EXPECT_EQ(Eval("return BTL_GetYoukon()"), "5000");
}

// A word's limit is 50 less the other words: 50 - 10 - 5 = 35 for word 2. Index 4 reads the sum.
// Each point raised costs 3, so 20 to 25 costs 15, and lowering is free. Once word 2 is 35 and
// word 1 is 0, adding 100 to word 1 gives only 50 - 35 - 5 = 10.
TEST_F(YoukonFunctions, ValetYoukonWordsShareTheirLimit) {
  Expect({
      {"return _BTL_GetValetYoukonLimit(" + v + ", 2)", "35"},
      {"return _BTL_GetValetYoukonLimit(" + v + ", 4)", "50"},
      {"return _BTL_GetValetYoukon(" + v + ", 4)", "35"},
      {"return BTL_ComputeSetYoukonCost(" + v + ", 2, 25)", "15"},
      {"return BTL_ComputeSetYoukonCost(" + v + ", 2, 5)", "0"},
      {"return BTL_ComputeAddYoukonCost(" + v + ", 1, 2)", "6"},
      {"return BTL_SetValetYoukon(" + v + ", 2, 40)", "15"},
      {"return _BTL_GetValetYoukon(" + v + ", 2)", "35"},
      {"return BTL_SetValetYoukon(" + v + ", 1, -7)", "-10"},
      {"return _BTL_GetValetYoukon(" + v + ", 1)", "0"},
      {"return BTL_AddValetYoukon(" + v + ", 1, 100)", "10"},
      {"return BTL_SetValetYoukon(0, 1, 3)", "0"},
      {"return _BTL_GetValetYoukon(0, 1)", "0"},
  });
}

// Index 4 is readable as the sum but can't be written or priced: 40 is above the sum of 35, yet
// the cost is 0.
TEST_F(YoukonFunctions, SlotsOutsideTheRecordAnswerZeroAndChangeNothing) {
  const auto before = ostrel::data::valet_youkon_words(kYoukonValet);
  for (const std::string& code :
       {"_BTL_GetValetYoukon(" + v + ", 5)", "_BTL_GetValetYoukonLimit(" + v + ", -1)",
        "BTL_SetValetYoukon(" + v + ", 4, 9)", "BTL_SetValetYoukon(" + v + ", -1, 9)",
        "BTL_AddValetYoukon(" + v + ", 4, 9)", "BTL_ComputeSetYoukonCost(" + v + ", 4, 40)",
        "BTL_ComputeAddYoukonCost(" + v + ", 7, 1)"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Eval("return " + code), "0");
  }
  const auto after = ostrel::data::valet_youkon_words(kYoukonValet);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after.words[i], before.words[i]);
}

// Each case builds on the one before: 50 is held to 30, less 5 is 25, and setting 0 answers -25.
// Rank 9 is held to 3 in the same way. `BTL_CheckYouriki` turns true only after the valet is put
// at level 3.
TEST_F(YoukonFunctions, YourikiValuesAndRanks) {
  Expect({
      {"return BTL_GetValetYourikiLimit()", "30"},
      {"return BTL_SetValetYouriki(" + v + ", 50)", "30"},
      {"return BTL_AddValetYouriki(" + v + ", -5)", "-5"},
      {"return BTL_GetValetYouriki(" + v + ")", "25"},
      {"return BTL_SetValetYouriki(" + v + ", 0)", "-25"},
      {"return BTL_GetValetYouriki(" + v + ")", "0"},
      {"return BTL_GetValetYourikiRankLimit(" + v + ")", "3"},
      {"return BTL_SetValetYourikiRank(" + v + ", 9)", "3"},
      {"return BTL_AddValetYourikiRank(" + v + ", -1)", "-1"},
      {"return BTL_GetValetYourikiRank(" + v + ")", "2"},
      {"return BTL_GetValetYourikiRankSkill(" + v + ", 2)", std::to_string(0x10000022)},
      {"return BTL_GetValetYourikiRankSkill(" + v + ", 3)", std::to_string(0x10000033)},
      {"return BTL_GetValetYourikiRankSkill(" + v + ", 16)", "0"},
      {"return BTL_GetValetYourikiRankSkill(0, 2)", "0"},
      {"return _BTL_IsActiveYouriki(0)", "true"},
      {"return _BTL_IsActiveYouriki(" + v + ")", "true"},
      {"return _BTL_IsActiveYouriki(" + std::to_string(kYoukonPlain) + ")", "false"},
      {"return _BTL_IsActiveYouriki(5)", "false"},
      {"return BTL_CheckYouriki()", "false"},
      {"BTL_SetValetLevel(" + v + ", 3) return BTL_CheckYouriki()", "true"},
      {"return BTL_ActivateYouriki()", ""},
      {"return BTL_InactivateYouriki()", ""},
  });
}

}  // namespace
}  // namespace script_test
