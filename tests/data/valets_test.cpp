// Valets, youkon and youriki: making a record with its carry-over, levels on
// the best state, the build-up and the costs and limits of the two
// resources.
#include <gtest/gtest.h>

#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/unit_params.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "olib/odlWriter.h"
#include "tests/data/items_fixture.h"

namespace {

using namespace ostrel::data;
using test_support::fld_record_t;

constexpr std::int32_t kValet = 0x01000101;
constexpr std::int32_t kOther = 0x01000102;

// A valet's unit row with its initial level and, when asked, the mark of a
// unit without youriki.
fld_record_t valet_row(std::int32_t id, std::int8_t initial_level, bool no_youriki = false) {
  fld_record_t r = items_test::unit_row(id, 1);
  r.u8(33, static_cast<std::uint8_t>(initial_level)).f32(44, 30.0f);
  if (no_youriki) r.u8(73, 0x04);
  return r;
}

// The constants put here carry the expectations: constant 7 caps levels at 15, constant 10 ends
// the level values at 13 and constant 177 gives a valet 50 youkon in all. The level cap and the
// level value table are kept between calls, so both are dropped before and after each test;
// otherwise a test could see the constants of the one before.
class Valets : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    reset_valet_max_level();
    reset_level_value_table();
    // Level n needs 10 n experience, up to level 20.
    std::vector<fld_record_t> rows;
    for (int n = 0; n <= 20; ++n) rows.push_back(std::move(fld_record_t(12).i32(8, 10 * n)));
    ASSERT_TRUE(test_support::put_fld_table("btLevel", 12, rows));
    put_units({valet_row(kValet, 5), valet_row(kOther, 1, true)});
    // Level values 100, 120, 140 for levels 11 to 13.
    items_test::put_config({{7, 15}, {10, 13}, {11, 140}, {12, 1.0}, {13, -20}, {177, 50}, {178, 3}});
  }
  void TearDown() override {
    ItemsTest::TearDown();
    reset_valet_max_level();
    reset_level_value_table();
  }
  // Gives -1 for an id without an entry, which keeps that case apart from a stored 0.
  static std::int32_t bexp(std::int32_t id) {
    const auto& m = game_sections().bexp.get();
    const auto it = m.find(id);
    return it == m.end() ? -1 : it->second;
  }
};

TEST_F(Valets, AStartingCapBelowTheInitialLevelKeepsItsExperienceAsTheBest) {
  // The cap 2 wins over the row's initial level 5, so the record starts at level 2's threshold of
  // 20, while level 5's 50 is kept as the best experience.
  const valet_made_t made = create_valet(kValet, 2);
  ASSERT_NE(made.record, nullptr);
  EXPECT_TRUE(made.made_now);
  EXPECT_EQ(made.record->levels.level, 2);
  EXPECT_EQ(made.record->levels.experience, 20);
  EXPECT_EQ(bexp(kValet), 50);
  EXPECT_FALSE(game_sections().dvalet.bytes_valid);

  made.record->levels.experience = 33;
  const valet_made_t again = create_valet(kValet, 1);
  EXPECT_EQ(again.record, made.record);
  EXPECT_FALSE(again.made_now);
  EXPECT_EQ(again.record->levels.experience, 33);
  EXPECT_EQ(create_valet(0, 1).record, nullptr);
  EXPECT_EQ(create_valet(0x01000999, 1).record, nullptr);
}

TEST_F(Valets, MakingARecordConsumesTheBuildOfItsRaceAndTheCaptureCount) {
  // The unsigned product drops the id's high bits: 0x01000101 becomes 0x01010000, and 21 goes into
  // the lower half. The 9 is the key under which the build entry is stored below.
  ASSERT_TRUE(test_support::put_fld_table("btRaceNo", 8, {fld_record_t(8).u32(0, static_cast<std::uint32_t>(kValet) * 65536u + 21).i32(4, 9)}));
  build_entry_t entry;
  // Entry 0 becomes the best experience, entry 1 the youriki, and entries 4 to 6 the three youkon
  // amounts, filled in order within the total of 50: 40 fits, 30 is cut to 10 and -4 counts as 0.
  entry.values[0] = 70;
  entry.values[1] = 12;
  entry.values[2] = 0;
  entry.values[4] = 40;
  entry.values[5] = 30;  // only 10 of room is left
  entry.values[6] = -4;
  ostrel::fld_t<ostrel::info::racenoinf_t>::instance().unload();
  game_sections().build.get_for_update()[9] = entry;
  game_sections().ryriki.get_for_update()[kValet] = 2;
  game_sections().cvalet.get_for_update()[kValet] = 3;
  const valet_made_t made = create_valet(kValet, 99);
  ASSERT_NE(made.record, nullptr);
  EXPECT_EQ(made.record->youkon[1], 40);
  EXPECT_EQ(made.record->youkon[2], 10);
  EXPECT_EQ(made.record->youkon[3], 0);
  EXPECT_EQ(bexp(kValet), 70);
  EXPECT_EQ(valet_youriki(kValet), 12);
  EXPECT_EQ(valet_youriki_rank(kValet), 0);
  // Both sources are erased once used, so they cannot be carried over twice.
  EXPECT_EQ(game_sections().build.get().count(9), 0u);
  EXPECT_EQ(game_sections().cvalet.get().count(kValet), 0u);
  EXPECT_EQ(made.record->levels.level, 5);
}

TEST_F(Valets, RemainingExperienceAndTheLimit) {
  valet_record_t& v = *create_valet(kValet, 99).record;
  v.levels.experience = 53;
  // Level 6 needs 60, so 53 leaves 7 to go. At the cap, and for an id without a record, the answer
  // is 0.
  EXPECT_EQ(remaining_exp(kValet), 7);
  set_valet_level(v, 40, false);
  EXPECT_EQ(v.levels.level, 15);
  EXPECT_EQ(remaining_exp(kValet), 0);
  EXPECT_EQ(remaining_exp(kOther), 0);
  EXPECT_EQ(add_valet_exp(v, -100000).kind, -1);
  EXPECT_EQ(v.levels.level, 1);
  EXPECT_EQ(v.levels.experience, 10);  // level 1's threshold
}

TEST_F(Valets, BuildUpRaisesTheBestStateAndPays) {
  valet_record_t& v = *create_valet(kValet, 99).record;
  game_sections().bexp.get_for_update()[kValet] = 100;  // level 10 at best
  // Position n is the total for n steps above the best level 10. Levels 11 to 13 cost 100, 120 and
  // 140, hence 100, 220 and 360; the list ends at 13 with the level values, before the cap of 15.
  ASSERT_EQ(valet_build_up_costs(kValet, false), (std::vector<std::int32_t>{0, 100, 220, 360}));
  set_ivalue(3, 150);
  EXPECT_EQ(valet_build_up_costs(kValet, true), (std::vector<std::int32_t>{0, 100}));
  set_ivalue(3, 1000);
  // Three steps cost 360 and raise the best experience to at least level 13's 130. The record's
  // own level and experience stay as they were.
  const build_up_result_t r = build_up_valet(kValet, 3);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(ivalue(3), 640);
  EXPECT_GE(bexp(kValet), 130);
  EXPECT_EQ(v.levels.level, 5);
  EXPECT_EQ(v.levels.experience, 50);

  // As many steps as the cost list is long is refused without payment.
  const auto costs = valet_build_up_costs(kValet, false);
  const build_up_result_t refused = build_up_valet(kValet, static_cast<std::int32_t>(costs.size()));
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(ivalue(3), 640);
  set_ivalue(3, 50);
  EXPECT_FALSE(build_up_valet(kValet, 1).done);
}

TEST_F(Valets, BuildUpTotalsBeyondThe32BitRangeEndTheList) {
  items_test::put_config({{7, 15}, {10, 13}, {11, 2000000000}, {12, 1.0}, {13, 0}});
  reset_level_value_table();
  set_ivalue(3, 2147483647);
  // Each level is worth 2000000000, so a second step would total 4000000000, past the 32-bit
  // maximum; the list stops before it even with the largest amount in hand.
  EXPECT_EQ(build_up_costs(1, 5, false), (std::vector<std::int32_t>{0, 2000000000}));
  EXPECT_EQ(build_up_costs(1, 5, true), (std::vector<std::int32_t>{0, 2000000000}));
  // The last level the table has ends the list.
  EXPECT_EQ(build_up_costs(12, 99, false).size(), 2u);
}

TEST_F(Valets, TheBuildUpScopeShowsTheBestStateAndPutsTheRecordBack) {
  valet_record_t& v = *create_valet(kValet, 99).record;
  set_valet_level(v, 3, true);
  v.levels.experience = 34;  // more than level 3 needs, still level 3
  const ostrel::data::level_record_t before = v.levels;
  game_sections().bexp.get_for_update()[kValet] = 100;
  EXPECT_EQ(valet_buildup_level(kValet), 10);
  EXPECT_EQ(valet_buildup_level(kOther), 0);
  {
    // While the scope lives, the record itself shows the best level and its experience. Leaving
    // the block puts back the saved pair, including the 34 that a reset by level would turn into
    // 30.
    const buildup_scope_t scope(kValet);
    EXPECT_EQ(v.levels.level, 10);
    EXPECT_EQ(v.levels.experience, 100);
  }
  EXPECT_EQ(v.levels, before);
  const buildup_scope_t none(kOther);
}

TEST_F(Valets, AZeroIdInTheStoredFormLendsItsPositionToTheNextValet) {
  auto w = odlWriter::BeginRootArray();
  // The stored form holds one array per field, matched by position: ids first, then levels, with
  // experience in the fourth. A zero id takes up no position, so kOther, third in the id column,
  // reads position 1 of the others: level 7 and experience 70, not 9 and 90.
  const std::vector<std::vector<std::int32_t>> columns = {
      {kValet, 0, kOther}, {3, 7, 9}, {4, 8, 10}, {30, 70, 90}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}};
  for (const auto& column : columns) {
    auto a = odlWriter::BeginArray(w);
    for (std::int32_t v : column) a.PutInt(v);
  }
  const auto bytes = w.Finish();
  game_sections().dvalet.set_bytes(bytes);
  const valet_record_t* second = valet_record(kOther);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->levels.level, 7);
  EXPECT_EQ(second->levels.experience, 70);
  EXPECT_EQ(second->youkon[1], 2);
  EXPECT_EQ(second->flag, 1);
  EXPECT_EQ(valet_record(kValet)->levels.level, 3);
}

TEST_F(Valets, YoukonLimitsAndCosts) {
  items_test::put_config({{176, 999}, {177, 50}, {178, 3}});
  set_ivalue(4, 7);
  // The result is the change, not the new amount: 1500 is held at 999, and 999 - 7 = 992.
  EXPECT_EQ(set_youkon(1500), 992);
  EXPECT_EQ(ivalue(4), 999);
  set_youkon(-5);
  EXPECT_EQ(ivalue(4), 0);

  valet_record_t& v = *create_valet(kValet, 99).record;
  v.youkon[1] = 10;
  v.youkon[2] = 20;
  v.youkon[3] = 15;
  // The three amounts total 45, which leaves room for 5; each limit is the current amount plus
  // that room. Index 4 stands for the whole, with limit 50 and amount 45.
  EXPECT_EQ(valet_youkon_limit(kValet, 1), 15);
  EXPECT_EQ(valet_youkon_limit(kValet, 2), 25);
  EXPECT_EQ(valet_youkon_limit(kValet, 3), 20);
  EXPECT_EQ(valet_youkon_limit(kValet, 4), 50);
  EXPECT_EQ(valet_youkon(kValet, 4), 45);
  // A raise costs constant 178 for each point, 5 x 3 = 15; lowering costs nothing.
  EXPECT_EQ(youkon_set_cost(v, 2, 25), 15);
  EXPECT_EQ(youkon_set_cost(v, 2, 5), 0);
  EXPECT_EQ(add_valet_youkon(kValet, 1, 10), 5);
  EXPECT_EQ(v.youkon[1], 15);
  EXPECT_EQ(add_valet_youkon(0, 1, 10), 0);
}

TEST_F(Valets, YourikiLimitsRanksAndSteps) {
  items_test::put_config({{187, 3}, {188, 10}, {189, 100}, {190, 30}, {191, 200}, {192, 20}, {193, 300}});
  create_valet(kValet, 99);
  EXPECT_EQ(youriki_limit(), 30);
  // The arguments are the old and the new amount; the new one is held to the limit and the change
  // comes back. An amount of 0 removes the entry instead of storing it.
  EXPECT_EQ(set_valet_youriki(kValet, 0, 40), 30);
  EXPECT_EQ(valet_youriki(kValet), 30);
  EXPECT_EQ(set_valet_youriki(kValet, 30, 0), -30);
  EXPECT_EQ(game_sections().vyriki.get().count(kValet), 0u);

  // A master row whose only slot is special with end level 2.
  fld_record_t master(128);
  // The start level 32767 marks a slot tied to the youriki rank; its end value 2 is then the
  // highest rank this valet can reach.
  master.i32(0, kValet).i32(8, 77).i16(12, 32767).i16(14, 2);
  ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
  EXPECT_EQ(valet_youriki_rank_limit(kValet), 2);
  set_ivalue(3, 1000);
  set_valet_youriki(kValet, 0, 30);
  const youriki_step_t s = youriki_rank_step(kValet, 1, 3);
  EXPECT_EQ(s.target, 2);
  EXPECT_EQ(s.status, -1);
  EXPECT_EQ(s.cost, 200);
  EXPECT_EQ(s.needed, 30);

  // Rank 1 costs 100. With 50 in hand neither rank nor amount changes; with 150 the rank rises and
  // 50 is left.
  set_ivalue(3, 50);
  const youriki_raise_t poor = try_raise_youriki_rank(kValet, 1);
  EXPECT_FALSE(poor.raised);
  EXPECT_EQ(valet_youriki_rank(kValet), 0);
  EXPECT_EQ(ivalue(3), 50);
  set_ivalue(3, 150);
  EXPECT_TRUE(try_raise_youriki_rank(kValet, 1).raised);
  EXPECT_EQ(valet_youriki_rank(kValet), 1);
  EXPECT_EQ(ivalue(3), 50);
}

TEST_F(Valets, AValueGetsTheBonusesOfTheSkillsInTheLevelAndRankWindow) {
  constexpr std::int32_t kStrike = 0x10000001;
  constexpr std::int32_t kSecret = 0x10000002;
  fld_record_t master(128);
  // Strike from level 3 up to 9; the secret skill once the youriki rank is 2.
  master.i32(0, kValet).i32(8, kStrike).i16(12, 3).i16(14, 9).i32(20, kSecret).i16(24, 32767).i16(26, 2);
  ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
  // Parameter 0 bonuses: always +1; with the strike +5 and half the base;
  // without the secret +2; parameter 1 rows never count here.
  ASSERT_TRUE(test_support::put_fld_table(
      "btPassive", 48,
      {items_test::passive_row(kValet, 0, 1, 0, 1.0f),
       std::move(items_test::passive_row(kValet, 1, 1, 0, 5.0f, 0.5f).i32(8, kStrike)),
       std::move(items_test::passive_row(kValet, 2, 1, 0, 2.0f, 0.0f, 0x04).i32(8, kSecret)),
       items_test::passive_row(kValet, 3, 1, 1, 100.0f)}));

  // No record: level 0 offers no skill.
  EXPECT_DOUBLE_EQ(valet_value_at_rank(kValet, 100.0), 103.0);
  ASSERT_NE(create_valet(kValet, 99).record, nullptr);
  ASSERT_EQ(valet_level(kValet), 5);
  // Strike is known at level 5 and adds 5 + 0.5 x 100 = 55 to the 1 and the 2.
  EXPECT_DOUBLE_EQ(valet_value_at_rank(kValet, 100.0), 158.0);
  // At rank 2 the secret skill is known, so the row that wants it missing no longer adds its 2.
  game_sections().ryriki.get_for_update()[kValet] = 2;
  EXPECT_DOUBLE_EQ(valet_value_at_rank(kValet, 100.0), 156.0);
  // The end level is exclusive: at 9 strike is gone with its 55, leaving 101.
  set_valet_level(*valet_record_for_update(kValet), 9, false);
  EXPECT_DOUBLE_EQ(valet_value_at_rank(kValet, 100.0), 101.0);
  // A unit without a row, and id 0, keep the value as it is.
  EXPECT_DOUBLE_EQ(valet_value_at_rank(0x01000999, 100.0), 100.0);
  EXPECT_DOUBLE_EQ(valet_value_at_rank(0, 100.0), 100.0);
}

}  // namespace
