#include "battle/ai/move_planning.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/act/orders.h"
#include "battle/logic/action_helpers.h"
#include "tests/battle/support/ai_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::stratum::point_t;
using ostrel::stratum::rect_t;
namespace act = ostrel::battle::act;

rect_t cell(point_t p) { return {p.x, p.y, p.x + 1, p.y + 1}; }

class MovePlanning : public ai_test::AiTest {
 protected:
  // Room 1 on the left; a corridor leaves it east and branches at (6, 1).
  void SetUp() override {
    AiTest::SetUp();
    floor("###########\n"
          "#1a11.....#\n"
          "#1111#.####\n"
          "#11p1#.####\n"
          "#1111#....#\n"
          "###########\n");
  }
  std::int32_t last_dir() const {
    const auto* m = orders.empty() ? nullptr : dynamic_cast<const act::move_t*>(orders.back().get());
    return m ? m->dir : -2;
  }
  orders_t orders;
};

TEST_F(MovePlanning, OutsideRoomsTheRankingNeverStepsDiagonally) {
  auto a = npc('a', rule_test::enemy);
  for (const point_t target : {point_t{9, 4}, point_t{8, 3}, point_t{7, 2}}) {
    SCOPED_TRACE(target.x * 10 + target.y);
    rule_test::place_at(*a, {6, 1});
    orders.clear();
    EXPECT_EQ(step_toward_area(orders, *a, 0, false, 0, cell(target)), 1);
    EXPECT_EQ(last_dir() % 2, 0) << last_dir();
    rule_test::place_at(*a, {6, 1});
    orders.clear();
    EXPECT_EQ(approach_target(orders, *a, 0, false, true, true, -1, cell(target), nullptr), 1);
    EXPECT_EQ(last_dir() % 2, 0) << last_dir();
  }
}

TEST_F(MovePlanning, InARoomTheRankingTakesTheDiagonalThatClosesIn) {
  auto a = npc('a', rule_test::enemy);
  EXPECT_EQ(step_toward_area(orders, *a, 0, false, 0, cell({4, 4})), 1);
  EXPECT_EQ(last_dir(), 3);
  EXPECT_EQ(a->get_ai().goal_cell, -1);
}

TEST_F(MovePlanning, StayingAsGoodAsTheBestStepStaysWithoutAnOrder) {
  auto a = npc('a', rule_test::enemy);
  const point_t home = cell_of('a');
  EXPECT_EQ(step_toward_area(orders, *a, 0, false, 0, a->area), -1);
  EXPECT_EQ(approach_target(orders, *a, 0, false, true, true, 0, a->area, nullptr), -1);
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(a->area.x0, home.x);
  // Without the stay candidate a step is made.
  EXPECT_EQ(step_toward_area(orders, *a, 0, true, 0, a->area), 1);
  EXPECT_EQ(orders.size(), 1u);
}

TEST_F(MovePlanning, AnEnemyTakesTheCellNearestItsTarget) {
  // Two cells as near to the player as the enemy's other choices: the
  // enemy ranks by the near distance before the strikers it would meet.
  auto p = player_unit('p');
  auto a = npc('a', rule_test::enemy);
  EXPECT_EQ(approach_target(orders, *a, 0, false, true, true, 0, p->area, nullptr), 1);
  EXPECT_EQ(area_distance(p->area, a->area), 1) << "one diagonal step closes to a neighbour";
}

TEST_F(MovePlanning, AwayFromPointsTheUnitStepsToTheFarthestCell) {
  auto a = npc('a', rule_test::enemy);
  rule_test::place_at(*a, {3, 2});
  EXPECT_TRUE(step_away_from_points(orders, *a, 0, {{1.5f, 1.5f}}));
  EXPECT_EQ(a->area.x0, 4);
  EXPECT_FALSE(step_away_from_points(orders, *a, 0, {}));
}

TEST_F(MovePlanning, ARandomStepNeedsATrailAndPrefersCellsNotVisited) {
  auto a = npc('a', rule_test::enemy);
  rule_test::place_at(*a, {6, 1});
  EXPECT_EQ(random_step(orders, *a, 0), 0);
  auto& trail = a->get_ai().trail;
  // Every cell around but the one to the south lies on the trail.
  for (std::int32_t d = 0; d < 8; ++d) {
    if (d == 4) continue;
    const auto o = ostrel::stratum::dir_offset(d);
    trail.push_back(static_cast<std::int32_t>(ostrel::stratum::to_grid_no({6 + o.x, 1 + o.y})));
  }
  EXPECT_EQ(random_step(orders, *a, 0), 1);
  EXPECT_EQ(last_dir(), 4);
}

TEST_F(MovePlanning, TheGroupCellGoalIsKeptWhileItStaysInTheGroup) {
  auto a = npc('a', rule_test::enemy);
  const auto& exits = world->stratum.model->group_at(0);
  ASSERT_FALSE(exits.empty());
  EXPECT_TRUE(step_toward_group_cell(orders, *a, 0, 0));
  const std::int32_t goal = a->get_ai().goal_cell;
  EXPECT_NE(std::find(exits.begin(), exits.end(), goal), exits.end());
  EXPECT_TRUE(step_toward_group_cell(orders, *a, 0, 0));
  EXPECT_EQ(a->get_ai().goal_cell, goal);
  EXPECT_FALSE(step_toward_group_cell(orders, *a, 0, 7)) << "a group without cells";
}

// Along a corridor the unit heads for the corridor's cell next to itself,
// whichever way the corridor's cells are listed. Spans of one and two cells
// between the unit and the goal (three and four cells apart), in both
// directions, from and to the corridor's end cells.
TEST_F(MovePlanning, AlongACorridorTheUnitTakesTheCellNextToItself) {
  floor("############\n"
        "#1a1.....22#\n"
        "#111#####22#\n"
        "############\n");
  auto a = npc('a', rule_test::enemy);
  const struct {
    std::int32_t from, to;
  } cases[] = {{4, 7}, {4, 8}, {8, 5}, {8, 4}, {5, 8}, {7, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    rule_test::place_at(*a, {c.from, 1});
    orders.clear();
    EXPECT_EQ(approach_target(orders, *a, 0, false, true, false, -1, cell({c.to, 1}), nullptr), 1);
    EXPECT_EQ(last_dir(), c.to > c.from ? 2 : 6);
    EXPECT_EQ(a->area.x0, c.from + (c.to > c.from ? 1 : -1));
  }
}

}  // namespace
