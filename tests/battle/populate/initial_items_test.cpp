/*
 * Checks which items a new floor receives and how the requested counts are cut to the floor's
 * total. The fixture writes unit and drop tables, floor_with adds a floor row with chosen ranges
 * and builds the room, and the tests then read the placed objects back in the order they were
 * made. The last test calls the reduction directly with many seeds, because its result depends on
 * random draws and only its bounds can be checked.
 */
#include "battle/populate/initial_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "data/dropped.h"
#include "tests/battle/populate/populate_fixture.h"

namespace {

using namespace populate_test;
using ostrel::battle::add_initial_items;
using ostrel::battle::item_counts_t;

constexpr std::int32_t kHerb = 0x06000001;   // kind 6: category 6, stacks of 3
constexpr std::int32_t kStone = 0x0A000001;  // kind 10, no class: category 13
constexpr std::int32_t kFixed = 0x06000002;


class InitialItems : public PopulateTest {
 protected:
  void SetUp() override {
    PopulateTest::SetUp();
    ostrel::info::reset_dungeon_context();
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76, {unit_record(kHerb, 6).i32(28, 3), unit_record(kFixed, 6), unit_record(kStone, 10)}));
    // The fixed item has weight 0, so its presence comes from the fixed flag and not from a
    // weighted draw. It stands second in the table, so finding it first on the floor shows that
    // fixed items are placed before the others.
    ASSERT_TRUE(test_support::put_fld_table("btDropped", 36,
                                            {drop(kHerb, 50), drop(kFixed, 0, true), drop(kStone, 50)}));
  }
  // Floor 1001 with the total pair and the pair of category 6.
  void floor_with(std::int8_t lo, std::int8_t hi, std::int8_t herb_lo, std::int8_t herb_hi) {
    // The ranges are signed byte pairs, and the casts keep the bits of negative values. The table
    // must be written before make_floor, which looks up row 1001 in it.
    fld_record_t row = floor_row(1001, 0, 0);
    row.u8(44, static_cast<std::uint8_t>(lo)).u8(45, static_cast<std::uint8_t>(hi));
    row.u8(56, static_cast<std::uint8_t>(herb_lo)).u8(57, static_cast<std::uint8_t>(herb_hi));
    ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {row}));
    make_floor(6, 6, 1001);
  }
  std::vector<std::int32_t> placed_ids() const { return floor_object_ids(); }
  std::vector<std::shared_ptr<ostrel::battle::unit::litem_t>> items() const {
    std::vector<std::shared_ptr<ostrel::battle::unit::litem_t>> list;
    for (const auto& o : floor_objects())
      if (auto i = std::dynamic_pointer_cast<ostrel::battle::unit::litem_t>(o)) list.push_back(i);
    return list;
  }
};

TEST_F(InitialItems, ATotalOfZeroPlacesNothingUnlessTheCallIsFull) {
  floor_with(0, 0, 2, 2);
  EXPECT_FALSE(add_initial_items(*world, false));
  EXPECT_TRUE(placed_ids().empty()) << "not even the fixed items";
  // The first call placed nothing, so the same floor can serve again. The herb range asks for 2,
  // yet a full call places one.
  EXPECT_TRUE(add_initial_items(*world, true));
  // Full: the fixed item, then one of every drop entry whose category has a count.
  EXPECT_EQ(placed_ids(), (std::vector<std::int32_t>{kFixed, kHerb}));
  const auto list = items();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(cell_text(list[0]->cell()), cell_text(list[1]->cell())) << "cells of the room, each used once";
}

TEST_F(InitialItems, CountsComeFromTheRowAndCategoryThirteenNeverCounts) {
  // Total (5, 3) reads as 5; category 6 asks for 9 and is cut to 5.
  floor_with(5, 3, 9, 9);
  EXPECT_TRUE(add_initial_items(*world, false));
  const auto ids = placed_ids();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kHerb), 5);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kStone), 0);
  EXPECT_EQ(ids.front(), kFixed);
  for (const auto& item : items()) {
    // Only the herb's unit row sets a stack size, so the fixed item is left out of this check.
    if (item->data_id() == kHerb) {
      EXPECT_EQ(item->item.count, 3) << "stackable kinds take the row's stack size";
    }
  }
}

TEST_F(InitialItems, NegativeCountsAreZero) {
  // The total of 4 stays unfilled: the only category with a range yields 0, and the fixed item is
  // placed regardless of it.
  floor_with(4, 4, -3, -1);
  EXPECT_TRUE(add_initial_items(*world, false));
  EXPECT_EQ(placed_ids(), std::vector<std::int32_t>{kFixed});
}

TEST_F(InitialItems, ReductionBringsTheCategoriesDownToTheTotal) {
  struct case_t {
    const char* name;
    std::uint32_t floor_word;
    item_counts_t counts;
  };
  const case_t cases[] = {
      {"floor 2, normal: one per category and list", 2, {3, 2, 2, 1}},
      {"floor 2, many", 2, {4, 5, 0, 3, 0, 0, 7, 1, 2}},
      {"floor 4: shuffled tickets", 4, {3, 2, 2, 1}},
      {"floor 2 of a boss floor", 0x00030002, {1, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const case_t& c : cases) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      ostrel::Xorshift::xorshift_t<64> engine;
      // An odd multiplier gives every seed a different state and none of them 0, a state a
      // xorshift engine could never leave.
      engine.set_state(0x9E3779B97F4A7C15ull * seed);
      item_counts_t counts = c.counts;
      ostrel::battle::reduce_item_counts(counts, c.floor_word, engine);
      // Entry 0 holds the total and is left out of the sum. In the first case 2 + 2 + 1 = 5 must
      // come down to 3; in the second, 18 must come down to 4.
      EXPECT_EQ(std::accumulate(counts.begin() + 1, counts.end(), 0), c.counts[0]);
      for (std::size_t k = 1; k < 14; ++k) {
        EXPECT_GE(counts[k], 0);
        // The reduction may only take items away, never move them to another category.
        EXPECT_LE(counts[k], c.counts[k]);
      }
    }
  }
  // Method A with T = 3 and 2, 2, 1: one rebuilt list takes one item from two
  // different categories.
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    ostrel::Xorshift::xorshift_t<64> engine;
    engine.set_state(0xD1B54A32D192ED03ull * seed);
    item_counts_t counts{3, 2, 2, 1};
    ostrel::battle::reduce_item_counts(counts, 2, engine);
    const item_counts_t before{3, 2, 2, 1};
    // Two of the five items must go, and no category may lose both. The results allowed are
    // therefore 1, 1, 1 or 1, 2, 0 or 2, 1, 0.
    for (std::size_t k = 1; k <= 3; ++k) EXPECT_GE(counts[k], before[k] - 1) << seed;
  }
}

}  // namespace
