// The numbered game variables, the dungeon context, names by game id, the
// belongings' reset and the functions with a fixed result, seen from Lua.
#include <cfloat>

#include "data/dropped.h"
#include "data/game_sections.h"
#include "data/passives.h"
#include "data/valets.h"
#include "tests/script_api/data_api_fixture.h"

namespace script_test {
namespace {

using ostrel::data::game_sections;
using ostrel::data::item_t;

// Adds nothing of its own: Expect, Eval, PutUnits, PutLevels and log come from the fixture, and
// the class gives the tests below their suite name.
class GameVariableFunctions : public DataApi {};

// The rows run in order on shared variables, so a getter reads what an earlier row stored. Signed
// and unsigned are two views of the same 32 bits: -5.9 is cut toward zero to -5, which reads
// unsigned as 4294967296 - 5 = 4294967291, and 4294967295 reads signed as -1. Negative indices
// read as 0, and nil stored as a string reads back as the empty string.
TEST_F(GameVariableFunctions, NumberedVariablesConvertTheirIndexAndValue) {
  Expect({
      {"DAT_SetSigned(2, -5.9) return DAT_GetSigned(2)", "-5"},
      {"return DAT_GetUnsigned(2)", "4294967291"},
      {"DAT_SetUnsigned(3, 4294967295) return DAT_GetSigned(3)", "-1"},
      {"return DAT_GetSigned(-1)", "0"},
      {"return DAT_GetReal(-5)", "0"},
      {"DAT_SetReal(1, 2.5) return DAT_GetReal(1)", "2.5"},
      {"DAT_SetString(2, 5) return DAT_GetString(2)", "5"},
      {"return type(DAT_GetString(9))", "string"},
      {"DAT_SetString(2, nil) return DAT_GetString(2) == ''", "true"},
      {"return DAT_IsMazeLike()", "false"},
      {"return DAT_GetMazeRank()", "0"},
  });
}

TEST_F(GameVariableFunctions, RealsLoseTrailingZerosAndUnchangedWritesMarkNothing) {
  // Indices count from 0, so index 3 is the 4.0. Once it is zeroed the list would be {1, 0, 0, 0},
  // and dropping the trailing zeros leaves {1}.
  game_sections().fvalue.get_for_update() = {1.0, 0.0, 0.0, 4.0};
  Eval("DAT_SetReal(3, 0)");
  EXPECT_EQ(ostrel::data::fvalue_section(), std::vector<double>{1.0});

  // bytes_valid is set by hand after the setup writes; a write that counted as a change would put
  // it back to 0. Index 7 lies past the end and already reads as 0, so storing 0 there changes
  // nothing.
  game_sections().fvalue.bytes_valid = 1;
  Eval("DAT_SetReal(7, 0)");
  Eval("DAT_SetString(2, nil)");
  // Set after the nil write, so that the check covers just the second one: '' over a string that
  // is already empty.
  game_sections().svalue.bytes_valid = 1;
  Eval("DAT_SetString(2, '')");
  EXPECT_EQ(game_sections().fvalue.bytes_valid, 1);
  EXPECT_EQ(game_sections().svalue.bytes_valid, 1);
}

TEST_F(GameVariableFunctions, ANegativeIndexNeverGrowsAVector) {
  // The size is remembered instead of being expected to be 0, since the integer section may hold
  // entries before the test starts. The real and string sections are expected to be empty.
  const std::size_t integers = ostrel::data::ivalue_section().size();
  for (const char* code : {"DAT_SetSigned(-1, 5)", "DAT_SetReal(-1, 5)", "DAT_SetString(-1, 'x')"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Eval(code), "");
  }
  EXPECT_EQ(ostrel::data::ivalue_section().size(), integers);
  EXPECT_TRUE(ostrel::data::fvalue_section().empty());
  EXPECT_TRUE(ostrel::data::svalue_section().empty());
  // The script gets no error and no result from a negative index; the log is where the refusal
  // shows.
  EXPECT_NE(log.text().find("refused"), std::string::npos);
}

TEST_F(GameVariableFunctions, ArgumentsAreRequired) {
  EXPECT_NE(Eval("DAT_SetString(2)").find("'string' expected"), std::string::npos);
  EXPECT_NE(Eval("DAT_GetSigned()").find("error in function 'DAT_GetSigned'"), std::string::npos);
  EXPECT_NE(Eval("BTL_IsDemoMode(1)").find("'[no object]' expected"), std::string::npos);
}

// Without a context these two functions answer 0 and false, as the first test shows, so the 3 and
// the true come from this call.
TEST_F(GameVariableFunctions, MazeRankFollowsTheDungeonContext) {
  ostrel::info::set_dungeon_context(1, 7, 0, false);
  Expect({{"return DAT_GetMazeRank()", "3"}, {"return DAT_IsMazeLike()", "true"}});
}

TEST_F(GameVariableFunctions, NamesComeFromTheTextsByGameId) {
  items_test::put_texts({{1, 0x01000101, {"Tsumugi"}}});
  // An id without a text gives an empty string. Comparing with '' inside Lua keeps that apart from
  // nil, which would answer false.
  Expect({{"return DAT_ToName(0x01000101)", "Tsumugi"}, {"return DAT_ToName(7) == ''", "true"}});
}

// The belongings are reset against the list of existing units: a holder on that list keeps its
// item, another holder is set to 0, and the item itself stays in the list.
TEST_F(GameVariableFunctions, ResetItemIdentifiesUnsealsAndDropsForeignHolders) {
  PutUnits({items_test::unit_row(0x03000001, 7), items_test::unit_row(0x06000001, 6)});
  // 0x01000001 is the one unit that exists here, so the item held by 0x01000002 loses its holder.
  game_sections().exist.get_for_update() = {0x01000001};
  auto& list = game_sections().items.get_for_update();
  item_t kept(ostrel::data::find_unit_row(0x03000001), 1);
  kept.holder = 0x01000001;
  kept.flags |= item_t::kSealed;
  item_t foreign = kept;
  foreign.holder = 0x01000002;
  item_t stack(ostrel::data::find_unit_row(0x06000001), 1);
  list.items = {kept, foreign, stack};
  // Leaves an entry in the dungeon's identification table, to show that the reset empties the
  // table as well as marking the items.
  ostrel::data::dungeon_section().get_for_update().identification.get_for_update()[0x03000001] = 2;
  EXPECT_EQ(Eval("return BTL_ResetItem()"), "true");
  const auto& items = game_sections().items.get().items;
  EXPECT_EQ(items[0].holder, 0x01000001);
  EXPECT_EQ(items[1].holder, 0);
  for (const item_t& item : items) {
    // Masks the three state flags together: identified must be set and the other two clear,
    // including on the stack, which started without the sealed flag.
    EXPECT_EQ(item.flags & (item_t::kUnidentified | item_t::kIdentified | item_t::kSealed), item_t::kIdentified);
  }
  EXPECT_TRUE(ostrel::data::dungeon_section().get().identification.get().empty());
}

TEST_F(GameVariableFunctions, TestStatusPresetsThePartyAndItsPoints) {
  PutLevels({0, 0, 100, 250, 400});
  fld_record_t player = items_test::unit_row(10, 1);
  player.f32(44, 50.0f);
  fld_record_t first = items_test::unit_row(0x01000101, 1);
  first.f32(44, 30.0f);
  fld_record_t second = items_test::unit_row(0x01000102, 1);
  second.f32(44, 30.0f);
  PutUnits({player, first, second});
  ASSERT_NE(ostrel::data::create_valet(0x01000101, 99).record, nullptr);
  ASSERT_NE(ostrel::data::create_valet(0x01000102, 99).record, nullptr);

  EXPECT_EQ(Eval("_BTL_TestStatus(3, 0.5, 7, 1.5, 0, 0, 9, 2, 0.5)"), "");
  // This reference is kept across the second call, so the later checks read the updated section
  // through it.
  const auto& status = ostrel::data::status_section().get();
  EXPECT_EQ(ostrel::data::pc_section().level, 3);
  EXPECT_DOUBLE_EQ(status.hit_points, 25.0);
  EXPECT_EQ(status.magic_points, 7);
  EXPECT_EQ(status.second_value, 9);
  EXPECT_FLOAT_EQ(status.real_value, 1.5f);
  EXPECT_EQ(ostrel::data::valet_level(0x01000102), 2);
  EXPECT_DOUBLE_EQ(ostrel::data::valet_status_value(0x01000101), 15.0);

  EXPECT_EQ(Eval("_BTL_TestStatus2(2, 2.0, 3, 4, 5.7, 1.0, 0.1, 0.5, 0)"), "");
  EXPECT_EQ(ostrel::data::pc_section().level, 2);
  EXPECT_EQ(status.hit_points, DBL_MAX);
  EXPECT_EQ(status.second_value, 4);
  // The 5.7 passed in arrives as 5.0, while the first function stored its 1.5 unchanged.
  EXPECT_FLOAT_EQ(status.real_value, 5.0f);
  EXPECT_EQ(ostrel::data::valet_status_value(0x01000101), DBL_MAX);
  EXPECT_DOUBLE_EQ(ostrel::data::valet_status_value(0x01000102), 3.0);
  // Eight arguments are passed, so the error has to name the ninth.
  EXPECT_NE(Eval("_BTL_TestStatus(1, 2, 3, 4, 5, 6, 7, 8)").find("argument #9"), std::string::npos);
}

// An empty expected text means that the function returns nothing, which is different from
// returning false.
TEST_F(GameVariableFunctions, FixedResults) {
  Expect({
      {"return BTL_ApplyImported()", "false"},
      {"return BTL_ResetCannotImportItems()", ""},
      {"return BTL_TestLatestValetLevel(3)", "false"},
      {"return _BTL_SetBogy(1)", "false"},
      {"return BTL_IsDemoMode()", "false"},
      {"return _BTL_TestPoint(1, 2, 3, 4)", ""},
      {"return BTL_ResetGameData()", "true"},
      {"return _BTL_ResetStatus(nil)", "true"},
  });
}

}  // namespace
}  // namespace script_test
