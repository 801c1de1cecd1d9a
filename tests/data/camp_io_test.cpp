// The game-state access interface on the saved game data: removals,
// refining, equipping and the answers of a fresh game.
#include <gtest/gtest.h>

#include <cfloat>

#include "data/camp_io.h"
#include "tests/data/items_fixture.h"

namespace {

using namespace ostrel::data;

constexpr std::int32_t kSword = 0x07000001;
constexpr std::int32_t kHerb = 0x06000001;

class CampIo : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    fld_record_t herb = items_test::unit_row(kHerb, 6);
    herb.i32(24, 99);
    put_units({items_test::unit_row(kSword, 7), herb});
    items_test::put_config({{10, 99}});
  }
  static item_list_section& bag() { return game_sections().items; }
  static void add_stack(std::int32_t count) {
    item_t item = make(kHerb);
    item.set_count(count);
    bag().get_for_update().items.push_back(item);
  }
  static void add_sword(std::int32_t level, std::int32_t holder) {
    item_t item = make(kSword);
    item.level = level;
    item.holder = holder;
    bag().get_for_update().items.push_back(item);
  }
  using fld_record_t = test_support::fld_record_t;
  io_t io;
};

TEST_F(CampIo, AFreshGameAnswersFullPoints) {
  set_ivalue(14, 30);
  EXPECT_EQ(io.player_hit_points(), std::make_pair(DBL_MAX, DBL_MAX));
  EXPECT_EQ(io.player_magic_points(), std::make_pair(30, 30));
  EXPECT_FALSE(io.in_dungeon());
}

TEST_F(CampIo, RemoveCountTakesFromAStackAndErasesTheLast) {
  add_stack(3);
  add_stack(10);
  const ostrel::camp::count_result_t all = io.remove_count(bag(), 0, 5);
  EXPECT_EQ(all.code, 2);
  EXPECT_EQ(all.count, 3);
  ASSERT_EQ(bag().get().items.size(), 1u);
  EXPECT_EQ(io.remove_count(bag(), 0, 5).count, 5);
  EXPECT_EQ(bag().get().items[0].count, 5);
  EXPECT_EQ(io.remove_count(bag(), 0, 0).code, 2);
}

TEST_F(CampIo, RefineStopsAtTheCapBothWays) {
  struct case_t {
    std::int32_t level, delta, code, change, after;
  };
  const case_t cases[] = {
      {97, 5, 2, 2, 99}, {99, 1, 2, 0, 99}, {2, -3, 2, -3, -1}, {-98, -5, 2, -1, -99}, {-99, -1, 2, 0, -99},
      {5, 0, -1, 0, 5},
  };
  for (const case_t& c : cases) {
    bag().get_for_update().items.clear();
    add_sword(c.level, 0);
    const ostrel::camp::count_result_t r = io.refine(bag(), 0, c.delta);
    EXPECT_EQ(r.code, c.code) << c.level << " " << c.delta;
    EXPECT_EQ(r.count, c.change) << c.level << " " << c.delta;
    EXPECT_EQ(bag().get().items[0].level, c.after) << c.level << " " << c.delta;
  }
  EXPECT_TRUE(io.can_refine(bag(), 0, 1));
  bag().get_for_update().items[0].level = -99;
  EXPECT_FALSE(io.can_refine(bag(), 0, -1));
  EXPECT_FALSE(io.can_refine(bag(), 1, 1));
}

TEST_F(CampIo, AnIndexOutsideTheListIsRefusedAndChangesNothing) {
  add_sword(0, 1);
  add_stack(2);
  for (std::int32_t index : {-1, 2, 1000}) {
    EXPECT_EQ(io.equip(index, 0), -1);
    EXPECT_EQ(io.unequip(index), -1);
    EXPECT_EQ(io.remove_count(bag(), index, 1).code, -1);
    EXPECT_EQ(io.refine(bag(), index, 1).count, 0);
    EXPECT_FALSE(io.can_remove(bag(), index));
  }
  ASSERT_EQ(bag().get().items.size(), 2u);
  EXPECT_EQ(bag().get().items[0].holder, 1);
  EXPECT_EQ(bag().get().items[1].count, 2);
  EXPECT_EQ(io.unequip(0), 2);
  EXPECT_EQ(bag().get().items[0].holder, 0);
}

}  // namespace
