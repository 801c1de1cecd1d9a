/*
 * Checks which cells a held unit and a unit with a trail take up, and that neither link keeps a
 * unit alive.
 */
#include "battle/unit/hug.h"

#include <gtest/gtest.h>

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
  // Direction 0 leads from the holder at (5,5) to the cell with y one less, (5,4); 4 is the way
  // back.
  const auto [relation, opposite] = make_hug_dir(*held, *holder);
  EXPECT_EQ(relation->dir, 0);
  EXPECT_EQ(opposite, 4);
  EXPECT_EQ(relation->hold_cell(), (point_t{5, 4}));
  // The hold cell is worked out from the holder's cell and the direction, so moving the holder to
  // (6,5) gives (6,4) with the held unit untouched.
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
    // This unit dies with the block. effective_area then drops its entry from the trail and uses
    // the one before.
    auto gone = make_unit(&row, {9, 9});
    u->trail.push_back(gone);
  }
  EXPECT_EQ(effective_area(*u), (ostrel::stratum::rect_t{2, 3, 3, 4}));
  EXPECT_EQ(u->trail.size(), 1u);
  u->trail.clear();
  EXPECT_EQ(effective_area(*u), u->area);
}

}  // namespace
