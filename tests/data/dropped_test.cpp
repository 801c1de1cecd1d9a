/*
 * Checks which units, traps, items and references a dungeon level may receive, with what weight,
 * and which are placed at fixed levels. The answers join rows of the dungeon's own table with rows
 * of a difficulty table; a difficulty row replaces the dungeon row of the same key if its
 * selection byte fits the current dungeon. set_dungeon_context picks the dungeon table and the
 * selection bit, so each test calls it before asking for lists. Context and loaded tables are
 * global, and the fixture clears both around every test.
 */
#include "data/dropped.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/master_tables.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::info;
using test_support::fld_record_t;

// A dropped-item row: key, one weight band, selection byte, fixed range.
fld_record_t drop(std::int32_t key, std::int16_t lo, std::int16_t hi, std::int16_t from, std::int16_t to,
                  std::uint8_t selection = 0, std::int16_t fixed_from = 0, std::int16_t fixed_to = -1,
                  std::int32_t step = 1) {
  // The default fixed range of 0 to -1 is empty, so a row has no fixed placement unless a test
  // gives it one. Only the first of the two weight bands is filled.
  fld_record_t r(36);
  r.i32(0, key).i16(4, fixed_from).i16(6, fixed_to).i32(8, step);
  r.i16(16, lo).i16(18, hi).i16(20, from).i16(22, to).u8(32, selection);
  return r;
}

// Keeps the order of the list, so comparisons also check which table's rows come first.
std::vector<std::int32_t> ids(const weighted_ids_t& list) {
  std::vector<std::int32_t> out;
  for (const auto& e : list.entries) out.push_back(e.value);
  return out;
}

class Dropped : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tables are read on first use and then kept, so both resets must come before the files are
    // written and the first question is asked.
    reset_dungeon_context();
    unload_master_tables();
    // The dungeon table: units 5 and 6, trap 0x01000001, items, a reference.
    ASSERT_TRUE(test_support::put_fld_table(
        "btDropped", 36,
        {drop(5, 1, 20, 100, 100), drop(6, 1, 20, 50, 50), drop(0x01000001, 1, 20, 30, 30, 0, 3, 12, 3),
         drop(0x02000001, 1, 20, 200, 200, 0, 2, 2, 0), drop(0x03000002, 5, 15, 100, 300),
         drop(0x26000001, 1, 20, 10, 10), drop(0x29000001, 1, 20, 10, 10)}));
    // The normal difficulty: replaces unit 6 with weight 0 at level 10
    // (selected for ordinary dungeons), adds trap 0x01000002 for kind 1 only,
    // and an unselected row for unit 5.
    ASSERT_TRUE(test_support::put_fld_table(
        "btDroppednormal", 36,
        {drop(5, 1, 20, 999, 999, 0x00), drop(6, 1, 5, 40, 40, 0x01), drop(0x01000002, 1, 20, 70, 70, 0x10)}));
    // This table belongs to kind 1 at level 1. The difficulty tables after it hold one unit each,
    // 8, 9 and 10, so the unit found tells which table was read.
    ASSERT_TRUE(test_support::put_fld_table("btDroppedkaeraz1", 36, {drop(7, 1, 20, 100, 100)}));
    ASSERT_TRUE(test_support::put_fld_table("btDroppedeasy", 36, {drop(8, 1, 20, 100, 100, 0x01)}));
    ASSERT_TRUE(test_support::put_fld_table("btDroppedveryeasy", 36, {drop(9, 1, 20, 100, 100, 0x01)}));
    ASSERT_TRUE(test_support::put_fld_table("btDroppednightmare", 36, {drop(10, 1, 20, 100, 100, 0x01)}));
  }
  void TearDown() override {
    reset_dungeon_context();
    unload_master_tables();
  }
  test_support::temp_roots_t roots_;
};

TEST_F(Dropped, CandidateListsByKind) {
  set_dungeon_context(2, 0, 0, false);
  // Unit 6 is replaced by its difficulty row, which has no weight at 10.
  const weighted_ids_t units = unit_candidates(10, 0);
  EXPECT_EQ(ids(units), (std::vector<std::int32_t>{5}));
  EXPECT_EQ(units.total, 1.0);
  // At level 3 the difficulty row gives unit 6 its own weight, first.
  const weighted_ids_t early = unit_candidates(3, 0);
  EXPECT_EQ(ids(early), (std::vector<std::int32_t>{6, 5}));
  // Unit 6 weighs 40 percent and unit 5 100 percent: 0.4 + 1.0. A total is the plain sum of the
  // weights and is not scaled to 1.
  EXPECT_EQ(early.total, 1.4);

  EXPECT_EQ(ids(trap_candidates(10, 0)), (std::vector<std::int32_t>{0x01000001}));
  const weighted_ids_t items = item_candidates(10, 0);
  EXPECT_EQ(ids(items), (std::vector<std::int32_t>{0x02000001, 0x03000002}));
  EXPECT_EQ(items.entries[1].weight, 2.0);  // 100 to 300 over 5 to 15, at 10
  EXPECT_EQ(items.total, 4.0);
  // The last argument chooses between the two reference rows: 0 gives the 0x26 one, -1 the 0x29
  // one, and 1 finds nothing.
  EXPECT_EQ(ids(reference_candidates(10, 0, 0)), (std::vector<std::int32_t>{0x26000001}));
  EXPECT_EQ(ids(reference_candidates(10, 0, -1)), (std::vector<std::int32_t>{0x29000001}));
  EXPECT_TRUE(reference_candidates(10, 0, 1).entries.empty());
}

TEST_F(Dropped, TablesFollowTheDungeonAndTheDifficulty) {
  set_dungeon_context(1, 1, 0, false);
  EXPECT_EQ(dropped_table_count(), 1u);
  EXPECT_NE(dropped_find(7), nullptr);
  // Kind 1 at level 1 selects by bit 4.
  EXPECT_EQ(ids(trap_candidates(10, 0)), (std::vector<std::int32_t>{0x01000002}));
  // The difficulty's rows for units 5 and 6 lack bit 4, so they do not take part and only the
  // dungeon's own unit 7 is left.
  EXPECT_EQ(ids(unit_candidates(10, 0)), (std::vector<std::int32_t>{7}));

  set_dungeon_context(1, 2, 0, false);  // the second table is absent: nothing
  EXPECT_EQ(dropped_table_count(), 0u);
  EXPECT_EQ(dropped_table_begin(), nullptr);

  set_dungeon_context(0, 0, 0, false);
  EXPECT_EQ(dropped_table_count(), 7u);
  struct Case {
    std::int32_t difficulty, only_unit;
  };
  // Both 1 and -1 read the easy table. Values further out share the last table on their side: -7
  // reads the same one as -2, and 5 the same one as 2.
  for (const Case c : {Case{1, 8}, Case{-1, 8}, Case{-2, 9}, Case{-7, 9}, Case{2, 10}, Case{5, 10}}) {
    SCOPED_TRACE(c.difficulty);
    EXPECT_EQ(dropped_by_difficulty_count(c.difficulty), 1u);
    EXPECT_NE(dropped_by_difficulty_find(c.only_unit, c.difficulty), nullptr);
    EXPECT_EQ(unit_candidates(10, c.difficulty).entries.front().value, c.only_unit);
  }
  EXPECT_EQ(dropped_by_difficulty_find(99, 0), nullptr);
}

TEST_F(Dropped, FixedPlacementsByLevel) {
  set_dungeon_context(0, 0, 0, false);
  std::vector<std::int32_t> levels;
  // The trap's range is 3 to 12 with a step of 3. Running from 0 to 14 also shows that nothing is
  // placed before the range or after it.
  for (int l = 0; l <= 14; ++l) {
    if (!fixed_traps(l, 0).empty()) levels.push_back(l);
  }
  EXPECT_EQ(levels, (std::vector<std::int32_t>{3, 6, 9, 12}));
  // A step of 0 places only at the first level of the range.
  EXPECT_EQ(fixed_items(2, 0), (std::vector<std::int32_t>{0x02000001}));
  EXPECT_TRUE(fixed_items(3, 0).empty());
  EXPECT_TRUE(fixed_units(5, 0).empty());
}

TEST_F(Dropped, WeightsOfBands) {
  dropped_layout_t row{};
  row.bands[0] = {5, 15, 100, 300};
  row.bands[1] = {16, 20, -50, -50};
  // Level 10 lies halfway between 5 and 15, so the value is halfway between 100 and 300: 200
  // percent, or 2.0. Level 4 is in neither band and weighs 0.
  EXPECT_EQ(interpolate_percent(row, 10), 2.0);
  EXPECT_EQ(interpolate_percent(row, 4), 0.0);
  EXPECT_EQ(interpolate_percent(row, 17), 0.0);  // negative values weigh nothing
  row.bands[0] = {7, 7, 20, 80};
  // A band of a single level has no width to interpolate over; it gives its upper value, 80.
  EXPECT_EQ(interpolate_percent(row, 7), 0.8);
}

TEST_F(Dropped, ContextKeysAndCategories) {
  struct Case {
    std::int32_t kind, level, expected;
  };
  // Kind 0 keeps the level within 0 to 3, so 7 becomes 3 and -4 becomes 0. Kinds 1 and 3 start at
  // 1, which lifts 0 and -1 to 1. The plain flag follows the adjusted level, not the one passed
  // in.
  for (const Case c : {Case{2, 0, 0}, Case{1, 0, 1}, Case{0, 7, 3}, Case{0, -4, 0}, Case{3, -1, 1}}) {
    set_dungeon_context(c.kind, c.level, 9, true);
    EXPECT_EQ(dungeon_context().dungeon_level, c.expected);
    EXPECT_EQ(dungeon_context().dungeon_plain, c.expected <= 0);
    EXPECT_EQ(dungeon_context().dungeon_value, 9);
  }
  EXPECT_EQ(dungeon_kind_name(2).view(), "_rouge");
  EXPECT_EQ(dungeon_kind_name(12).view(), "12");

  // With false the key is moved up by 20: 19 to 39 and 3 to 23. With true 3 stays 3, but 10 turns
  // into 0.
  EXPECT_EQ(dropped_key(19, false), 39);
  EXPECT_EQ(dropped_key(10, true), 0);
  EXPECT_EQ(dropped_key(3, true), 3);
  EXPECT_EQ(dropped_key(3, false), 23);
  EXPECT_STREQ(drop_key_debug_name(22), "protect_not_use");
  EXPECT_STREQ(drop_key_debug_name(23), "0x00000017");  // no text table here

  unitinf_t row{};
  row.kind = 7;
  // Bit 2 is the lowest one set, and the category is its number plus one: 3.
  row.stack_limit = 0x0C;  // bits 2 and 3: the lowest wins
  EXPECT_EQ(item_category(row), 3);
  // With no bit set, the alias id and the kind decide together: the same alias gives 8 for kind 7
  // and 7 for kind 8.
  row.stack_limit = 0;
  row.alias_id = 0x21000081;
  EXPECT_EQ(item_category(row), 8);
  row.kind = 8;
  EXPECT_EQ(item_category(row), 7);
  row.kind = 10;
  row.alias_id = 0x21000062;
  EXPECT_EQ(item_category(row), 11);
  row.alias_id = 0x21000099;
  EXPECT_EQ(item_category(row), 13);
}

}  // namespace
