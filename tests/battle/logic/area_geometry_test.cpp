/*
 * Checks the geometry of areas on the floor and the list of the two acting units' serials. Areas
 * are rectangles with exclusive far edges, and distances run from a cell to the nearest of an
 * area's corner cells, not to its nearest cell. The serial test needs real units and so has a
 * fixture of its own.
 */
#include "battle/logic/area_geometry.h"

#include <gtest/gtest.h>

#include "battle/logic/actor_ids.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using ostrel::battle::logic::corner_distance;
using ostrel::battle::logic::corner_steps;
using ostrel::battle::logic::is_adjacent_area;
using ostrel::stratum::rect_t;

TEST(AreaGeometry, AdjacentAreasMeetTheFirstGrownByOneCell) {
  struct case_t {
    const char* name;
    rect_t a, b;
    bool adjacent;
  };
  // Grown by one cell, {3, 3, 5, 5} becomes {2, 2, 6, 6}. The cell {5, 2, 6, 3} lies within that,
  // while {6, 4, 7, 5} begins on the exclusive edge and stays outside.
  const case_t cases[] = {
      {"same cell", {3, 3, 4, 4}, {3, 3, 4, 4}, true},
      {"diagonal neighbour", {3, 3, 4, 4}, {4, 4, 5, 5}, true},
      {"west neighbour", {3, 3, 4, 4}, {2, 3, 3, 4}, true},
      {"two cells east", {3, 3, 4, 4}, {5, 3, 6, 4}, false},
      {"two cells north", {3, 3, 4, 4}, {3, 1, 4, 2}, false},
      {"overlapping 2x2", {3, 3, 5, 5}, {4, 4, 6, 6}, true},
      {"cell beside a 2x2", {3, 3, 5, 5}, {5, 2, 6, 3}, true},
      {"cell one beyond a 2x2", {3, 3, 5, 5}, {6, 4, 7, 5}, false},
      {"none area", {3, 3, 4, 4}, ostrel::stratum::none_rect, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_adjacent_area(c.a, c.b), c.adjacent);
    EXPECT_EQ(is_adjacent_area(c.b, c.a), c.adjacent) << "the test is symmetric";
  }
}

TEST(AreaGeometry, CornerDistanceAndStepsMeasureToTheNearestCorner) {
  struct case_t {
    const char* name;
    std::int32_t x, y;
    rect_t area;
    std::int32_t distance, steps;
  };
  // Distance is the larger of the two offsets and steps are their sum. From (1, 1) inside the 3x3
  // area each corner is one off on both axes, giving 1 and 2 and not 0.
  const case_t cases[] = {
      {"diagonal beyond a 2x2", 2, 2, {0, 0, 2, 2}, 1, 2},
      {"on a corner", 1, 0, {0, 0, 2, 2}, 0, 0},
      {"inside a 3x3 centre", 1, 1, {0, 0, 3, 3}, 1, 2},
      {"knight's move from a cell", 7, 6, {5, 5, 6, 6}, 2, 3},
      {"far west of a 1x1", -4, 5, {5, 5, 6, 6}, 9, 9},
      {"none cell saturates", ostrel::stratum::none, 0, {0, 0, 1, 1}, INT32_MAX, INT32_MAX},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(corner_distance(c.x, c.y, c.area), c.distance);
    EXPECT_EQ(corner_steps(c.x, c.y, c.area), c.steps);
  }
}

class ActorIds : public battle_test::BattleTest {};

// Both units share one row, so the serials and not the row tell them apart. Swapping the arguments
// swaps the list, which shows it is not sorted.
TEST_F(ActorIds, TheListHoldsBothSerialsInOrder) {
  const ostrel::info::unitinf_t row = battle_test::unit_row(7);
  const auto a = make_unit(&row, {1, 1});
  const auto b = make_unit(&row, {2, 1});
  ASSERT_NE(a->serial, b->serial);
  EXPECT_EQ(ostrel::battle::logic::collect_actor_ids(*a, *b), (std::vector<std::uint32_t>{a->serial, b->serial}));
  EXPECT_EQ(ostrel::battle::logic::collect_actor_ids(*b, *a), (std::vector<std::uint32_t>{b->serial, a->serial}));
}

}  // namespace
