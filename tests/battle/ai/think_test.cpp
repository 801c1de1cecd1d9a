/*
 * Runs whole turns of enemies and valets beside a player, on a map of two rooms joined by a
 * corridor, and checks the result, the orders and what the turn leaves in the unit's AI memory. In
 * these tests a result of -1 comes with a step made and 0 with none. Memory fields such as timers,
 * trails and counters are preset so that a branch that normally takes many turns is reached in
 * one. The order list, the player and the world are shared by all turns of a test.
 */
#include "battle/ai/enemy_think.h"
#include "battle/ai/valet_think.h"

#include <gtest/gtest.h>

#include "battle/act/orders.h"
#include "battle/log_serial.h"
#include "battle/logic/action_helpers.h"
#include "battle/stratum/implement.h"
#include "tests/battle/support/ai_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::stratum::point_t;
namespace act = ostrel::battle::act;

class Think : public ai_test::AiTest {
 protected:
  // Room 1 (the upper left), a corridor east of it, a one-cell room 2.
  void SetUp() override {
    AiTest::SetUp();
    // Room 1 spans columns 1 to 5 and rows 1 to 4. The corridor runs along row 2 from column 6 to
    // 11 and ends right below room 2 at (11, 1).
    floor("############\n"
          "#1a11b#####2#\n"
          "#11111......#\n"
          "#111p1#######\n"
          "#1111c#######\n"
          "############\n");
    player = player_unit('p');
  }
  std::int32_t think(ostrel::battle::unit::unit_t& u, std::int32_t phase = 2, bool may_act = true,
                     bool may_move = true, bool force = false, std::int32_t kind = 0) {
    const think_args_t args{orders, &action, u, kind, player.get(), phase, may_act, may_move, force};
    return think_npc(args);
  }
  // Enters the enemy's turn directly, since think_npc does nothing for the plain enemy-side units
  // that npc() makes, as the first test shows.
  std::int32_t enemy_think(ostrel::battle::unit::unit_t& u, std::int32_t phase = 2, bool may_move = true) {
    const think_args_t args{orders, &action, u, 0, player.get(), phase, true, may_move, false};
    return think_enemy(args);
  }
  std::int32_t valet_think(ostrel::battle::unit::unit_t& u, std::int32_t phase = 2, bool force = false) {
    const think_args_t args{orders, &action, u, 0, player.get(), phase, true, true, force};
    return think_valet(args);
  }
  // Units on the eight cells around, so that no step is possible.
  void wall_in(const ostrel::battle::unit::unit_t& u) {
    for (std::int32_t d = 0; d < 8; ++d) {
      const auto o = ostrel::stratum::dir_offset(d);
      // The letter only says where the unit is made; it is moved at once. Cells that are wall get
      // a unit as well, as the loop does not look at the floor.
      auto b = npc('b', rule_test::enemy);
      rule_test::place_at(*b, {u.area.x0 + o.x, u.area.y0 + o.y});
    }
  }
  orders_t orders;
  std::shared_ptr<act::action_t> action;
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
};

TEST_F(Think, AUnitNeitherEnemyNorValetDoesNothingButTheSerialMovesOn) {
  auto a = npc('a', rule_test::enemy);
  // The serial is global and runs on across tests, so only its change can be checked.
  const auto before = show_log_serial;
  EXPECT_EQ(think(*a), 0);
  EXPECT_EQ(show_log_serial, before + 1);
  EXPECT_TRUE(orders.empty());
}

TEST_F(Think, TheRegistryWalkIncludesTheObserver) {
  auto a = npc('a', rule_test::enemy);
  noticed_t noticed;
  notice_units(*world, *a, 0, 2, false, noticed);
  ASSERT_TRUE(noticed.contains(0));
  // The first unit entered under a room keeps it; the observer is among them.
  std::size_t seen = 0;
  // Counts the observer instead of testing for it, so being listed twice would fail as well.
  for_each_registered_unit(*world, [&](const auto& u) { seen += u == a ? 1 : 0; });
  EXPECT_EQ(seen, 1u);
  noticed_t blind;
  notice_units(*world, *a, 0, 0, true, blind);
  ASSERT_TRUE(blind.contains(0)) << "blind: only its own area, and itself in it";
  EXPECT_EQ(blind.at(0), a);
}

TEST_F(Think, WithoutMovingOrInPhaseOneAnEnemyNeverSteps) {
  struct case_t {
    const char* name;
    std::int32_t phase;
    bool may_move;
    bool calm;
  };
  const case_t cases[] = {
      {"may not move, engaged", 2, false, false},
      {"may not move, calm", 2, false, true},
      {"phase 1, engaged", 1, true, false},
      {"phase 1, calm", 1, true, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = npc('a', rule_test::enemy);
    // Passive 52 keeps the enemy calm although the player is in the same room. Without it the
    // enemy is engaged, and would give chase if the phase and the permission allowed it.
    if (c.calm) passive(*a, 52);
    orders.clear();
    EXPECT_EQ(enemy_think(*a, c.phase, c.may_move), 0);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(a->area.x0, cell_of('a').x);
  }
}

TEST_F(Think, AnEnemyThatSeesThePlayerInItsRoomChasesIt) {
  auto a = npc('a', rule_test::enemy);
  EXPECT_EQ(enemy_think(*a), -1);
  EXPECT_EQ(orders.size(), 1u);
  EXPECT_EQ(a->get_ai().alert_level, 2);
  EXPECT_GT(a->get_ai().chase_turns, 0);
  // The enemy starts at (2, 1) and the player stands at (4, 3), two cells apart on both axes. One
  // diagonal step to (3, 2) brings the distance down to 1.
  EXPECT_EQ(area_distance(a->area, player->area), 1) << "it closed in";
}

TEST_F(Think, ABlindEnemyInACorridorTriesOnlyTheStepAhead) {
  auto a = npc('a', rule_test::enemy);
  passive(*a, 29);
  rule_test::place_at(*a, {8, 2});
  // The corridor is open on both sides, at (7, 2) and (9, 2), so the facing is what decides for
  // the east.
  a->dir = 2;
  EXPECT_EQ(enemy_think(*a), -1);
  EXPECT_EQ(a->area.x0, 9);
  EXPECT_EQ(a->area.y0, 2);
}

TEST_F(Think, WhileTheCountdownRunsPatrolNeverStarts) {
  // A calm enemy that cannot step away reaches the patrol.
  auto a = npc('c', rule_test::enemy);
  passive(*a, 52);
  wall_in(*a);
  world->spawn_countdown = std::make_unique<ostrel::battle::system_t::spawn_countdown_t>();
  world->spawn_countdown->turns = 5;
  // Starting at 7 tells the outcomes apart: 0 means that the timer was cleared, 6 that the patrol
  // ran once, and 7 would mean that it was not reached.
  a->get_ai().wander_timer = 7;
  enemy_think(*a);
  EXPECT_EQ(a->get_ai().wander_timer, 0);
  world->spawn_countdown.reset();
  a->get_ai().wander_timer = 7;
  enemy_think(*a);
  EXPECT_EQ(a->get_ai().wander_timer, 6) << "without the countdown the patrol counts down";
}

TEST_F(Think, ThePatrolGoalStaysInsideTheRoom) {
  const auto room = world->stratum.model->room_rect(0);
  std::size_t goals = 0;
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    auto a = npc('c', rule_test::enemy);
    passive(*a, 52);
    wall_in(*a);
    auto& m = a->get_ai();
    // The factor is odd, so no seed from 1 to 24 gives a state of 0, in which a xorshift engine
    // would stay for good.
    m.move_rng.set_state(seed * 0x9E3779B97F4A7C15ull);
    // Just in from the corridor: the counter is armed.
    m.trail = {static_cast<std::int32_t>(ostrel::stratum::to_grid_no({5, 4})),
               static_cast<std::int32_t>(ostrel::stratum::to_grid_no({6, 2}))};
    enemy_think(*a);
    if (m.goal_cell != -1) {
      ++goals;
      const point_t g = ostrel::stratum::from_grid_no(static_cast<ostrel::stratum::grid_no>(m.goal_cell));
      // The far edges of the room lie outside it, hence the strict comparison with x1 and y1.
      EXPECT_TRUE(room.x0 <= g.x && g.x < room.x1 && room.y0 <= g.y && g.y < room.y1) << g.x << "," << g.y;
    }
    // Only the player stays for the next seed; this round's enemy and the units walling it in go.
    // Erasing returns the next iterator, which keeps the loop valid.
    for (auto it = world->units.begin(); it != world->units.end();)
      it = it->second.get() == player.get() ? std::next(it) : world->units.erase(it);
  }
  // Without this the test would pass even if no seed ever set a goal.
  EXPECT_GT(goals, 0u);
}

TEST_F(Think, TheHundredthRoomTurnTidiesTheRemembered) {
  // A blind enemy alone in the one-cell room: every turn is a room turn.
  auto a = npc('a', rule_test::enemy);
  passive(*a, 29);
  rule_test::place_at(*a, {11, 1});
  wall_in(*a);
  auto& m = a->get_ai();
  // One short of a hundred: this turn completes the count, which starts again at 0 and sets off
  // the tidying. The remembered cell (2, 2) lies in room 1, so it has to go.
  m.step_count = 99;
  m.exit_memory = {static_cast<std::int32_t>(ostrel::stratum::to_grid_no({2, 2}))};
  m.trail = {static_cast<std::int32_t>(ostrel::stratum::to_grid_no({11, 1}))};
  enemy_think(*a);
  EXPECT_EQ(m.step_count, 0);
  EXPECT_TRUE(m.exit_memory.empty()) << "a cell outside the room's group goes";
}

TEST_F(Think, InPhaseThreeAValetAnswersOnlyANewCall) {
  auto v = npc('b', rule_test::valet);
  EXPECT_EQ(valet_think(*v, 3), 0);
  // Nobody has called the valet, and being forced does not make up for that in phase 3.
  EXPECT_EQ(valet_think(*v, 3, true), 0) << "forced";
  EXPECT_TRUE(orders.empty());
}

TEST_F(Think, AValetOnAnotherUnitsCellStepsOff) {
  auto v = npc('b', rule_test::valet);
  rule_test::place_at(*v, cell_of('p'));
  EXPECT_EQ(valet_think(*v), -1);
  EXPECT_EQ(orders.size(), 1u);
  // Folds the cell into one number, so a step along either axis counts as having left. This holds
  // while coordinates stay below 100.
  EXPECT_NE(v->area.x0 * 100 + v->area.y0, cell_of('p').x * 100 + cell_of('p').y);
}

TEST_F(Think, AValetNextToALeaderThatDidNotMoveStays) {
  auto v = npc('b', rule_test::valet);
  rule_test::place_at(*v, {cell_of('p').x + 1, cell_of('p').y});
  // The player's log shows no move in this test. The next one sets it, and there the valet steps
  // although it is already next to its leader.
  EXPECT_EQ(valet_think(*v), 0);
  EXPECT_TRUE(orders.empty());
}

TEST_F(Think, AValetFollowsTheCellItsLeaderLeft) {
  auto v = npc('b', rule_test::valet);
  const point_t left{cell_of('p').x, cell_of('p').y};
  rule_test::place_at(*v, {left.x, left.y - 1});
  auto& log = player->get_log();
  log.moved = true;
  // The newest cell comes first: where the leader stands now, then the one it left. The valet at
  // (4, 2) has to take the second, (4, 3).
  log.trail = {static_cast<std::int32_t>(ostrel::stratum::to_grid_no({left.x + 1, left.y})),
               static_cast<std::int32_t>(ostrel::stratum::to_grid_no(left))};
  rule_test::place_at(*player, {left.x + 1, left.y});
  EXPECT_EQ(valet_think(*v), -1);
  EXPECT_EQ(v->area.x0, left.x);
  EXPECT_EQ(v->area.y0, left.y);
}

TEST_F(Think, ARestingValetDoesNothingOnceItReachesItsAction) {
  auto v = npc('b', rule_test::valet);
  passive(*v, 28);
  // Five columns from the player, so a valet that was not resting would have a leader to catch up
  // with.
  rule_test::place_at(*v, {9, 2});
  v->get_ai().rest_phase = -1;
  EXPECT_EQ(valet_think(*v), 0);
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(v->area.x0, 9);
}

}  // namespace
