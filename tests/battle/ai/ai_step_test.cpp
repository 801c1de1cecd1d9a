/*
 * Checks how a single AI step is carried out: the unit's area and facing change within the call
 * and one move order is appended, carrying the target cell, speed mode, duration and stop flag.
 * Passives can turn or swallow the step, a hostile unit or a floor object near the player sets the
 * stop flag, and lists of candidate steps are tried in order until one goes. Orders pile up in the
 * fixture's list, so a test finds its step by index or takes the last entry.
 */
#include "battle/ai/ai_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "battle/act/orders.h"
#include "battle/ai/move_planning.h"
#include "battle/logic/context_stack.h"
#include "tests/battle/support/ai_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::stratum::point_t;
namespace act = ostrel::battle::act;

class AiStep : public ai_test::AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    floor("#########\n"
          "#1111111#\n"
          "#111a111#\n"
          "#1111111#\n"
          "#1p11e11#\n"
          "#########\n");
  }
  void TearDown() override {
    // The noticed unit is a weak reference kept outside the fixture, so it is dropped here to keep
    // one test's unit from showing up in the next.
    noticed_unit().reset();
    AiTest::TearDown();
  }
  // Gives null for an index past the end and for an order of another type, so tests assert on it
  // before reading. On an empty list size() - 1 wraps to the largest size_t, which also ends in
  // null.
  static const act::move_t* move_at(const orders_t& orders, std::size_t i) {
    return i < orders.size() ? dynamic_cast<const act::move_t*>(orders[i].get()) : nullptr;
  }
  orders_t orders;
};

TEST_F(AiStep, AStepMovesTheUnitAndAppendsOneMoveOrder) {
  auto a = npc('a', rule_test::enemy);
  const point_t from = cell_of('a');
  EXPECT_TRUE(ai_step(orders, *a, 1, 0, 2, false));
  EXPECT_EQ(a->area.x0, from.x + 1);
  EXPECT_EQ(a->dir, 2);
  const auto* m = move_at(orders, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->serial, a->serial);
  EXPECT_EQ(m->x, from.x + 1);
  EXPECT_EQ(m->y, from.y);
  EXPECT_EQ(m->speed_mode, 1) << "a unit off the player's side moves with kind 1 when the kind is not 0";
  EXPECT_FALSE(m->is_player);
  EXPECT_FALSE(m->busy_token) << "only the player's steps may stop";
  EXPECT_TRUE(std::isnan(m->duration)) << "a move duration of 0 leaves the step its automatic time";
}

TEST_F(AiStep, TheRowsMoveDurationGivesTheStepsSeconds) {
  auto& row = unit_row(0x100 + 'a');
  const std::int32_t frames = 15;
  // The frame count sits at byte 0x3C of the row. 15 frames come out as 0.5 seconds, that is 30
  // frames to the second.
  std::memcpy(reinterpret_cast<unsigned char*>(&row) + 0x3C, &frames, sizeof frames);
  auto a = npc('a', rule_test::enemy);
  ai_step(orders, *a, 0, 0, 4, false);
  ASSERT_NE(move_at(orders, 0), nullptr);
  EXPECT_DOUBLE_EQ(move_at(orders, 0)->duration, 0.5);
}

TEST_F(AiStep, Passive26WithBothDrawsTakenSwallowsTheStep) {
  // Entry 32 is the chance that the passive acts, entry 33 the chance that it then swallows the
  // step instead of turning it. At 1.0 both draws succeed whatever the engine gives.
  config({{32, 1.0}, {33, 1.0}});
  auto a = npc('a', rule_test::enemy);
  passive(*a, 26);
  const point_t from = cell_of('a');
  // True does not mean that the unit moved: a swallowed step reports true as well, with no order
  // and the unit in place.
  EXPECT_TRUE(ai_step(orders, *a, 0, 0, 2, false));
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(a->area.x0, from.x);
  // Without deviation the step goes as asked.
  EXPECT_TRUE(ai_step(orders, *a, 0, 0, 2, true));
  EXPECT_EQ(orders.size(), 1u);
}

TEST_F(AiStep, Passive26TurnsTheStepAwayFromTheFacing) {
  // With entry 33 at 0.0 the second draw fails, so the step is made but turned.
  config({{32, 1.0}, {33, 0.0}});
  auto a = npc('a', rule_test::enemy);
  passive(*a, 26);
  a->dir = 2;
  ai_step(orders, *a, 0, 0, 2, false);
  ASSERT_NE(move_at(orders, 0), nullptr);
  EXPECT_NE(move_at(orders, 0)->dir, 2);
}

TEST_F(AiStep, Passive43WithKind2NeverTurnsTheStep) {
  seed_streams(7);
  auto a = npc('a', rule_test::enemy);
  passive(*a, 43);
  for (int i = 0; i < 6; ++i) {
    // Each round starts from (4, 2) again; there are only two floor cells to the south, so six
    // steps in a row would run into the wall.
    rule_test::place_at(*a, cell_of('a'));
    ai_step(orders, *a, 2, 0, 4, false);
    ASSERT_NE(move_at(orders, orders.size() - 1), nullptr);
    EXPECT_EQ(move_at(orders, orders.size() - 1)->dir, 4);
  }
  // Kind 1 skips the first draw: the step always turns by one.
  rule_test::place_at(*a, cell_of('a'));
  ai_step(orders, *a, 1, 0, 4, false);
  const std::int32_t d = move_at(orders, orders.size() - 1)->dir;
  EXPECT_TRUE(d == 3 || d == 5) << d;
}

TEST_F(AiStep, OnlyThePlayersStepsStopNearAHostileUnit) {
  auto p = player_unit('p');
  auto e = npc('e', rule_test::enemy);
  auto v = npc('a', rule_test::valet);
  // The valet goes from (3, 3) to (4, 3), diagonally next to the enemy at (5, 4). It is as close
  // as the player will be later, which leaves the kind of unit as the reason for not stopping.
  rule_test::place_at(*v, {cell_of('e').x - 2, cell_of('e').y - 1});
  ai_step(orders, *v, 0, 0, 2, false);
  ASSERT_NE(move_at(orders, 0), nullptr);
  EXPECT_FALSE(move_at(orders, 0)->busy_token) << "party bit 0 off: stop false";
  EXPECT_TRUE(move_at(orders, 0)->is_valet);
  // The player steps from (2, 4) to (3, 4). Grown by one, its area ends at x 5, where the enemy's
  // begins, so they do not meet; the next step to (4, 4) makes them overlap.
  ai_step(orders, *p, 0, 0, 2, false);
  ASSERT_NE(move_at(orders, 1), nullptr);
  EXPECT_FALSE(move_at(orders, 1)->busy_token);
  ai_step(orders, *p, 0, 0, 2, false);
  ASSERT_NE(move_at(orders, 2), nullptr);
  EXPECT_TRUE(move_at(orders, 2)->busy_token) << "the enemy meets the grown area";
  EXPECT_TRUE(move_at(orders, 2)->is_player);
  EXPECT_EQ(noticed_unit().lock(), e);
}

TEST_F(AiStep, AFloorObjectInTheStepsFrontStopsThePlayer) {
  // The front of an orthogonal step is the new area grown one cell forward
  // and one to each side: an object beside the new cell stops the walk, one
  // two cells to the side does not. A diagonal step's front is the new cell
  // moved once more. (Examples on a player of one cell at (3, 2).)
  floor("#########\n"
        "#1111111#\n"
        "#11p1111#\n"
        "#1111111#\n"
        "#1111111#\n"
        "#1111111#\n"
        "#########\n");
  // Lives outside the loop because the floor objects are given its address.
  ostrel::info::unitinf_t row{};
  const point_t start{3, 2};
  // A step east leads to (4, 2), whose front spans x 4 to 5 and y 1 to 3: (5, 2) is inside, (6, 2)
  // and (3, 3) are not. South-east leads to (4, 3), whose front is (5, 4) alone.
  const struct {
    const char* name;
    std::int32_t dir;
    point_t object;
    bool stops;
  } cases[] = {
      {"east, beside the new cell below", 2, {4, 3}, true},
      {"east, beside the new cell above", 2, {4, 1}, true},
      {"east, ahead of the new cell", 2, {5, 2}, true},
      {"east, two ahead", 2, {6, 2}, false},
      {"east, beside the old cell", 2, {3, 3}, false},
      {"north, beside the new cell", 0, {2, 1}, true},
      {"south, beside the new cell", 4, {4, 3}, true},
      {"west, beside the new cell", 6, {2, 1}, true},
      {"west, two to the side", 6, {2, 4}, false},
      {"south-east, one more step on", 3, {5, 4}, true},
      {"south-east, beside the new cell", 3, {5, 3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An object left from the case before could stop this walk too. For the same reason the player
    // is erased at the end of each round.
    world->cell_index.clear();
    auto p = player_unit('p');
    rule_test::place_at(*p, start);
    ostrel::data::item_t item;
    item.id = 0x11000001;
    std::int32_t counter = 900;
    world->cell_index.add(world->make_litem({world.get(), ostrel::battle::unit::make_serial(counter), &row, nullptr},
                                            c.object, item));
    orders.clear();
    ai_step(orders, *p, 0, 0, c.dir, false);
    ASSERT_NE(move_at(orders, 0), nullptr);
    EXPECT_EQ(move_at(orders, 0)->busy_token, c.stops);
    world->units.erase(static_cast<std::int32_t>(p->serial));
  }
  world->cell_index.clear();
}

TEST_F(AiStep, TryStepsTakesTheFirstAllowedStepAndStopsAtStaying) {
  auto a = npc('a', rule_test::enemy);
  const auto wall = make_step(a->area, 0);  // the cell above is floor; make it taken
  auto b = npc('e', rule_test::enemy);
  rule_test::place_at(*b, {wall.x, wall.y});
  // Direction -1 stands for staying. Only the cell to the north is taken, so the walk through the
  // list ends at the second entry and never reaches the third.
  std::vector<step_t> steps{make_step(a->area, 0), make_step(a->area, 6), make_step(a->area, -1)};
  EXPECT_EQ(try_steps(orders, *a, 0, 0, steps, 0), 1);
  ASSERT_NE(move_at(orders, 0), nullptr);
  EXPECT_EQ(move_at(orders, 0)->dir, 6) << "the taken cell is skipped";

  orders.clear();
  // Steps hold absolute cells. The unit has just moved west, so the list is built from its new
  // area.
  EXPECT_TRUE(try_steps_bool(orders, *a, 0, {make_step(a->area, -1), make_step(a->area, 2)}));
  EXPECT_TRUE(orders.empty()) << "a list that starts by staying is true without a move";
  EXPECT_EQ(try_steps(orders, *a, 0, 0, {}, 0), 0);
}

TEST_F(AiStep, ShuffledStepsHoldEachDirectionOnceFromTheMoveEngine) {
  auto a = npc('a', rule_test::enemy);
  const auto before = a->get_ai().move_rng;
  const auto steps = shuffled_steps(*a);
  ASSERT_EQ(steps.size(), 8u);
  std::vector<bool> seen(8, false);
  for (const auto& s : steps) {
    // A direction of -1 would become a huge index when cast. With eight entries and eight flags
    // set, no direction can be missing or doubled.
    ASSERT_GE(s.dir, 0);
    seen[static_cast<std::size_t>(s.dir)] = true;
    const auto o = ostrel::stratum::dir_offset(s.dir);
    EXPECT_EQ(s.x, a->area.x0 + o.x);
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 8);
  EXPECT_NE(a->get_ai().move_rng.state(), before.state());
}

TEST_F(AiStep, AStepOffTheFloorHasNoCellNumber) {
  auto a = npc('a', rule_test::enemy);
  // Direction 7 is north-west, so from the corner cell (0, 0) the step would lead to (-1, -1).
  EXPECT_EQ(make_step({0, 0, 1, 1}, 7).grid_no, -1);
  EXPECT_EQ(make_step(a->area, -1).x, a->area.x0);
}

}  // namespace
