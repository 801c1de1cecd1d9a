/*
 * Checks the lookups and rules built on the master tables: level thresholds, difficulty and floor
 * rows, skill slots, and small predicates on row fields. Each test writes the few rows it needs
 * into a table file, and the first access then loads them. A loaded table stays in memory, so the
 * fixture unloads around each test, and a test that replaces a file halfway unloads that table
 * itself before asking again.
 */
#include "data/master_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/btConfig.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::info;
using test_support::fld_record_t;

class MasterTables : public ::testing::Test {
 protected:
  // Config and tables are shared by the whole process, so they are cleared on both sides of a
  // test.
  void SetUp() override {
    ostrel::data::config_t::instance().reset();
    unload_master_tables();
  }
  void TearDown() override {
    unload_master_tables();
    ostrel::data::config_t::instance().reset();
  }
  // The row's position is its level and offset 8 holds the experience where that level starts. For
  // {0, 10, 25, 45}, level 2 starts at 25.
  static void levels(std::initializer_list<std::int32_t> thresholds) {
    std::vector<fld_record_t> rows;
    for (std::int32_t t : thresholds) rows.push_back(std::move(fld_record_t(12).i32(8, t)));
    ASSERT_TRUE(test_support::put_fld_table("btLevel", 12, rows));
  }
  // Row order is kept as given, so a test can put the levels out of order. Each row also gets 0.5
  // at offset 12, which tells it apart from the default record's values.
  static void difficulties(std::initializer_list<std::int32_t> keys) {
    std::vector<fld_record_t> rows;
    for (std::int32_t k : keys) rows.push_back(std::move(fld_record_t(180).i32(0, k).f32(12, 0.5f)));
    ASSERT_TRUE(test_support::put_fld_table("btDifficulty", 180, rows));
  }
  test_support::temp_roots_t roots_;
};

TEST_F(MasterTables, ExperienceOfALevel) {
  levels({0, 10, 25, 45});
  auto& t = ostrel::fld_t<levelinf_t>::instance();
  EXPECT_EQ(t.exp_for(0), 0);
  EXPECT_EQ(t.exp_for(-3), 0);
  EXPECT_EQ(t.exp_for(2), 25);
  // Level 4 is past the last row and answers the largest 32-bit value, so no experience can reach
  // it. Levels of zero and below answer 0.
  EXPECT_EQ(t.exp_for(4), 2147483647);

  ostrel::info::level_record_t r{2, 2, 50};
  normalise_level(r, 0);
  // Level 2 covers 25 up to one less than the 45 of level 3, so 50 is cut to 44.
  EXPECT_EQ(r.experience, 44);
  r = {2, 1, 5};
  normalise_level(r, 0);
  // Experience below the level's start is raised to 25, and a best level behind the current one is
  // pulled up to it.
  EXPECT_EQ(r.experience, 25);
  EXPECT_EQ(r.best_level, 2);
  r = {3, 3, 500};  // the last row: no upper end below 2147483646
  // With 1 as the second argument the experience goes to the level's start, 45, although 500 lies
  // under the upper end.
  normalise_level(r, 1);
  EXPECT_EQ(r.experience, 45);
}

TEST_F(MasterTables, ApplyingLevelsReportsTheOutcome) {
  // Level n starts at 10 * (n - 1) from level 1 on, so the starting record of level 5 with
  // experience 45 lies inside its range of 40 to 49.
  levels({0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
  struct Case {
    const char* name;
    std::int32_t to, cap, flag;
    level_result_t result;
    std::int32_t level, best;
  };
  // The kind is 2 for a new best, 1 for a rise, -1 for a fall and 0 for no change, where both best
  // values stay 0 too. A target above the cap is cut to it, 40 to 7, and a target of 0 becomes
  // level 1.
  const Case cases[] = {
      {"new best", 9, 99, 0, {2, 8, 9}, 9, 9},     {"rose", 6, 99, 0, {1, 8, 8}, 6, 8},
      {"fell", 3, 99, 0, {-1, 8, 8}, 3, 8},        {"same", 5, 99, 0, {0, 0, 0}, 5, 8},
      {"capped", 40, 7, 0, {1, 8, 8}, 7, 8},       {"zero", 0, 99, 0, {-1, 8, 8}, 1, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::info::level_record_t r{5, 8, 45};
    const level_result_t got = apply_level(r, c.to, c.cap, c.flag);
    EXPECT_EQ(got.kind, c.result.kind);
    EXPECT_EQ(got.best_before, c.result.best_before);
    EXPECT_EQ(got.best_after, c.result.best_after);
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.best_level, c.best);
    if (c.to == 0) {
      EXPECT_EQ(r.experience, 0);
    }
  }
  ostrel::info::level_record_t r{1, 1, 0};
  // 35 lies between the start of level 4 at 30 and of level 5 at 40. The best level was 1, so this
  // counts as a new best.
  const level_result_t got = apply_experience(r, 35, 99);
  EXPECT_EQ(r.level, 4);
  EXPECT_EQ(r.experience, 35);
  EXPECT_EQ(got.kind, 2);
}

// No config file is put here and the fixture has reset the config, so these are the caps that hold
// without one.
TEST_F(MasterTables, LevelCapsComeFromTheConstants) {
  EXPECT_EQ(level_cap(0), 100);
  EXPECT_EQ(level_cap(2), 32767);
  EXPECT_EQ(level_cap(1), 100);
}

TEST_F(MasterTables, DifficultyRowOfALevel) {
  difficulties({10, 0, 5});
  auto& t = ostrel::fld_t<difficultyinf_t>::instance();
  // Level 7 has no row of its own and takes the nearest one below, 5, even though the rows were
  // put out of order. A level above all rows takes the highest, and a negative one the lowest.
  EXPECT_EQ(t.find_level(7)->level, 5);
  EXPECT_EQ(t.find_level(0)->level, 0);
  EXPECT_EQ(t.find_level(0)->reals[0], 0.5f);
  EXPECT_EQ(t.find_level(99)->level, 10);
  EXPECT_EQ(t.find_level(-4)->level, 0);
  // Without this the rows already in memory would go on answering in place of the new file.
  t.unload();
  difficulties({5, 10});
  EXPECT_EQ(t.find_level(3)->level, 10);  // every row above: the last row
  // Level 0 wants a row of its own and otherwise gets the default record; it does not fall back to
  // the last row as level 3 does.
  EXPECT_EQ(t.find_level(0), &difficultyinf_t::default_record());
  EXPECT_EQ(t.find_level(-1)->level, 5);
  EXPECT_EQ(t.find_level(0)->reals[2], 1.0f);
  EXPECT_EQ(t.find_level(0)->real156, 1.0f);
  t.unload();
  ASSERT_TRUE(test_support::put_fld_table("btDifficulty", 180, {}));
  // An empty table answers the default record, never null.
  EXPECT_EQ(t.find_level(4), &difficultyinf_t::default_record());
  EXPECT_EQ(t.find_level(-4), &difficultyinf_t::default_record());
}

TEST_F(MasterTables, FloorRowsByIdOrSerial) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168,
                                          {fld_record_t(168).i32(0, 30).i32(4, 3).i32(8, 0x25000002),
                                           fld_record_t(168).i32(0, 10).i32(4, 1).i32(8, 0x25000002),
                                           fld_record_t(168).i32(0, 20).i32(4, 2).i32(8, 0x25000001)}));
  // A single argument is matched against the id at offset 0 or the serial at offset 8. Row 30
  // precedes row 10 in the file, yet row 10 answers the shared serial, so file order does not
  // decide.
  auto& t = ostrel::fld_t<floorinf_t>::instance();
  EXPECT_EQ(t.find_serial(20)->level, 2);
  EXPECT_EQ(t.find_serial(0x25000002)->id, 10);  // the first in table order
  EXPECT_EQ(t.find_serial(0x25000009), nullptr);
  EXPECT_EQ(t.find_serial(40), nullptr);
}

TEST_F(MasterTables, MasterSkillsInALevelWindow) {
  fld_record_t row(128);
  row.i32(0, 7);
  const std::int32_t slots[][3] = {{0x10000001, 1, 5}, {0, 1, 99}, {0x10000002, 3, 10}, {0x10000003, 32767, 50},
                                   {0x10000004, 20, 40}};
  for (int i = 0; i < 5; ++i)
    row.i32(8 + 12 * i, slots[i][0]).i16(12 + 12 * i, static_cast<std::int16_t>(slots[i][1]))
        .i16(14 + 12 * i, static_cast<std::int16_t>(slots[i][2]));
  ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {row}));
  auto ids = [](const std::vector<slot_ref_t>& refs) {
    std::vector<std::int32_t> out;
    // Keeps the low byte only, so skill 0x10000002 reads as 2 in the expected lists.
    for (const auto& r : refs) out.push_back(r.slot->skill_id & 0xFF);
    return out;
  };
  // Level 4 lies within 1 to 5 and 3 to 10 but not within 20 to 40. The slot with skill id 0 is in
  // none of the answers, although its window of 1 to 99 is wide.
  EXPECT_EQ(ids(ostrel::data::valet_master_skills(7, 4, 0)), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(ids(ostrel::data::valet_master_skills(7, 5, 50)), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(ids(ostrel::data::valet_master_skills(7, 0, 32767)), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(ostrel::data::valet_master_skills(0, 4, 0).empty());
  EXPECT_TRUE(ostrel::data::valet_master_skills(8, 4, 0).empty());
}

TEST_F(MasterTables, RowTests) {
  const std::uint32_t words[6] = {0x00640003u, 0xFFFE0008u, 0, 0x00070010u, 0, 0};
  // The low half of a word is the threshold and the high half a signed value. 5 is past 3 and
  // within 8, which gives 0xFFFE, or -2; 3 still belongs to the first word and gives 100.
  EXPECT_EQ(threshold_lookup(5, words), -2);
  EXPECT_EQ(threshold_lookup(3, words), 100);
  // The word for 16 behind the zero is not reached.
  EXPECT_EQ(threshold_lookup(12, words), 0);  // the list ends at the zero threshold

  ASSERT_TRUE(test_support::put_fld_table("btCondition", 54,
                                          {fld_record_t(54).i32(0, 3).u8(51, 1), fld_record_t(54).i32(0, 4)}));
  skillinf_t skill{};
  struct Case {
    std::int32_t type, a0, a1, a2;
    bool blocking;
  };
  // Types 2 and 34 block whatever their arguments. Type 4 asks the condition row named by its
  // first argument, where byte 51 decides and a missing row does not block. Type 8 blocks with a
  // negative last argument, while type 5 does not block even with three of them.
  const Case cases[] = {{2, 0, 0, 0, true}, {34, 0, 0, 0, true}, {4, 3, 0, 0, true}, {4, 4, 0, 0, false},
                        {4, 9, 0, 0, false}, {8, 1, 1, -1, true}, {8, 1, 1, 1, false}, {5, -1, -1, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    skill.effect_type = c.type;
    skill.args[0] = c.a0;
    skill.args[1] = c.a1;
    skill.args[2] = c.a2;
    EXPECT_EQ(condition_is_blocking(skill), c.blocking);
  }

  // Bit 0 turns the answer of the other bits round: 0x02 matches with 1 and 0x03 does not, 0x40
  // fails and 0x41 matches. With no other bit set, 0x01 matches.
  EXPECT_TRUE(passive_flags_match(0x01, 0, 0));
  EXPECT_TRUE(passive_flags_match(0x02, 1, 0));
  EXPECT_FALSE(passive_flags_match(0x02, 0, 1));
  EXPECT_FALSE(passive_flags_match(0x03, 1, 0));
  EXPECT_TRUE(passive_flags_match(0x20, 8, 0));
  EXPECT_FALSE(passive_flags_match(0x40, 0xFF, 0xFF));
  EXPECT_TRUE(passive_flags_match(0x41, 0xFF, 0xFF));

  // The class sits in the second byte without its top bit, so 0x81 there gives 1, and set bits in
  // the neighbouring bytes add nothing.
  EXPECT_EQ(skill_flag_class(0x0200), 2);
  EXPECT_EQ(skill_flag_class(0x8100), 1);
  EXPECT_EQ(skill_flag_class(0xFF00FF), 0);

  unitinf_t unit{};
  unit.kind = 8;
  unit.alias_id = 0x21000061;
  EXPECT_TRUE(is_single_kind(unit));
  EXPECT_FALSE(is_stack_kind(unit));
  EXPECT_TRUE(is_item_class_61(unit));
  EXPECT_FALSE(is_item_class_60(unit));
  unit.kind = 11;
  EXPECT_TRUE(is_stack_kind(unit));
  // The alias id is unchanged, so the class depends on the kind as well.
  EXPECT_FALSE(is_item_class_61(unit));
}

// The file holds skill 9 before skill 2, the reverse of their ids, and the order has to follow the
// file. Positions count from 0, and a slot whose skill has no row sorts behind those that have
// one.
TEST_F(MasterTables, SkillsOrderByFilePosition) {
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88, {fld_record_t(88).i32(0, 0x10000009), fld_record_t(88).i32(0, 0x10000002).i32(24, 77)}));
  const skill_slot_t a{0x10000002, 0, 0, 0}, b{0x10000009, 0, 0, 0}, none{0x10000005, 0, 0, 0};
  EXPECT_EQ(ostrel::fld_t<skillinf_t>::instance().find(0x10000002)->file_order, 1);
  EXPECT_EQ(ostrel::fld_t<skillinf_t>::instance().find(a)->file_order, 1);  // by a slot's first field
  EXPECT_TRUE(skill_file_order_less({&b}, {&a}));
  EXPECT_FALSE(skill_file_order_less({&a}, {&b}));
  EXPECT_TRUE(skill_file_order_less({&a}, {&none}));
}

TEST_F(MasterTables, ResetKeepsOnlyTheRaceNumbers) {
  ASSERT_TRUE(test_support::put_fld_table("btRaceNo", 8, {fld_record_t(8).u32(0, 5 * 65536 + 21).i32(4, 3)}));
  levels({0, 10});
  auto& race = ostrel::fld_t<racenoinf_t>::instance();
  auto& level = ostrel::fld_t<levelinf_t>::instance();
  // Asking for the size loads the table, so the loaded checks after the reset really tell kept
  // from dropped.
  EXPECT_EQ(race.size(), 1u);
  EXPECT_EQ(level.size(), 2u);
  unload_master_tables();
  EXPECT_TRUE(race.loaded());
  EXPECT_FALSE(level.loaded());
  // The reset leaves this table loaded, and the fixture's teardown uses that same reset, so it is
  // unloaded by hand to keep its row out of later tests.
  race.unload();
}

}  // namespace
