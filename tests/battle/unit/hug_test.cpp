#include "battle/unit/hug.h"

#include <gtest/gtest.h>

#include "battle/logic/placement.h"
#include "battle/stratum/implement.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using battle_test::BattleTest;
using namespace ostrel::battle::unit;
using ostrel::stratum::point_t;

TEST_F(BattleTest, TheHoldCellFollowsTheHolderOnceItMoves) {
  auto row = battle_test::unit_row(1);
  auto holder = make_unit(&row, {5, 5});
  auto held = make_unit(&row, {5, 4});
  const auto [relation, opposite] = make_hug_dir(*held, *holder);
  EXPECT_EQ(relation->dir, 0);
  EXPECT_EQ(opposite, 4);
  EXPECT_EQ(relation->hold_cell(), (point_t{5, 4}));
  relation->holder_cell = {6, 5};
  EXPECT_EQ(relation->hold_cell(), (point_t{6, 4}));
  EXPECT_EQ(hug_t::lock_first(relation), holder);
  EXPECT_EQ(hug_t::lock_held(relation), held);
  EXPECT_EQ(lock_holder(held->hug), holder);
  EXPECT_EQ(relation->area(), (ostrel::stratum::rect_t{6, 4, 7, 5}));
  held.reset();
  EXPECT_EQ(relation->area(), (ostrel::stratum::rect_t{6, 4, 7, 5})) << "one cell once the held unit is gone";
  const auto released = release_hug(holder->hug);
  EXPECT_EQ(released.cell, (point_t{6, 4}));
  EXPECT_EQ(released.holder, holder);
  EXPECT_FALSE(holder->hug.engaged());
  const auto nothing = release_hug(holder->hug);
  EXPECT_FALSE(nothing.holder);
}

TEST_F(BattleTest, AnExpiredTrailEntryGivesWayToTheOneBefore) {
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {5, 5});
  auto kept = make_unit(&row, {2, 3});
  u->trail.push_back(kept);
  {
    auto gone = make_unit(&row, {9, 9});
    u->trail.push_back(gone);
  }
  EXPECT_EQ(effective_area(*u), (ostrel::stratum::rect_t{2, 3, 3, 4}));
  EXPECT_EQ(u->trail.size(), 1u);
  u->trail.clear();
  EXPECT_EQ(effective_area(*u), u->area);
}

class FreeCell : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    build_room(5, 5);  // cells (2, 2) to (6, 6)
    request = {false, 1, 1, 0, world.get()};
  }
  std::shared_ptr<battle_test::test_unit_t> place(point_t p) { return FloorTest::place(&row, p); }

  ostrel::info::unitinf_t row = battle_test::unit_row(1);
  ostrel::battle::logic::placement_t request;
};

TEST_F(FreeCell, AFreeWantedCellIsTakenAndOtherwiseTheNearestRingCell) {
  auto u = place({4, 4});
  EXPECT_EQ(nearest_free_cell(request, *u, {5, 4}), std::make_pair(point_t{5, 4}, true));
  place({5, 4});
  const auto [cell, found] = nearest_free_cell(request, *u, {5, 4});
  EXPECT_TRUE(found);
  EXPECT_EQ(cell, (point_t{5, 5})) << "pushed past the wanted cell and turned clockwise by a degree";
}

TEST_F(FreeCell, EqualDistancesGoInRowOrder) {
  auto u = place({4, 4});
  place({4, 3});
  // The aim point is the unit's own centre: the eight ring cells are at two
  // distances; the upper row's diagonal cells come first, the left one first.
  const auto [cell, found] = nearest_free_cell(request, *u, {4, 4});
  EXPECT_TRUE(found);
  EXPECT_EQ(cell, (point_t{3, 4})) << "the orthogonal cells are nearer; of those, row order";
}

TEST_F(FreeCell, NoFreeCellKeepsTheUnitWhereItIs) {
  auto u = place({4, 4});
  for (std::int32_t y = 2; y <= 6; ++y)
    for (std::int32_t x = 2; x <= 6; ++x)
      if (x != 4 || y != 4) place({x, y});
  EXPECT_EQ(nearest_free_cell(request, *u, {5, 5}), std::make_pair(point_t{4, 4}, false));
}

}  // namespace
