// Steps and runs on the spot: the step time by streak, speed and set
// duration, the commands of a step, the length of a run on the spot, and
// the streak a new battle starts with.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace act = ostrel::battle::act;
using lines_t = std::vector<std::string>;
using test_support::presentation_rig_t;

TEST(MoveOrder, StepTimesFollowTheStreakTheSpeedAndASetDuration) {
  const double root2 = std::sqrt(2.0);
  const double nan = std::nan("");
  struct row_t {
    const char* name;
    std::int32_t streak_before;
    bool player;
    std::int32_t dir;
    double duration;
    std::int32_t speed_mode;
    double seconds;
    std::int32_t streak_after;
  };
  const row_t rows[] = {
      {"the player's first step", 0, true, 2, nan, 0, 0.25, -1},
      {"the player's diagonal step", 0, true, 3, nan, 0, 0.25, 1},
      {"straight after a diagonal player step", 1, false, 2, nan, 0, 0.25 * root2 * 0.9999, 1},
      {"diagonal after a diagonal player step", 1, false, 3, nan, 0, 0.25 * 0.9999, 1},
      {"diagonal after a straight player step", -1, false, 1, nan, 0, 0.25 / root2 * 0.9999, -1},
      {"speed 2 after a straight player step", -1, false, 4, nan, 2, 0.25 * 0.3233333333333333 * 0.9999, -1},
      {"speed 1 at streak 0", 0, false, 4, nan, 1, 0.25 * 0.49 * 0.9999, 0},
      {"set duration, straight", 1, true, 2, 0.3, 2, 0.3, -1},
      {"set duration, diagonal", -1, true, 5, 0.3, 1, 0.3 / root2, 1},
  };
  for (const row_t& r : rows) {
    act::move_streak = r.streak_before;
    act::move_t move;
    move.is_player = r.player;
    move.dir = r.dir;
    move.duration = r.duration;
    move.speed_mode = r.speed_mode;
    EXPECT_DOUBLE_EQ(move.step_time(), r.seconds) << r.name;
    EXPECT_EQ(act::move_streak, r.streak_after) << r.name;
  }
}

lines_t play(const std::shared_ptr<act::order_t>& order, presentation_rig_t& rig) {
  act::run_orders_now(&rig.screen(), {order});
  EXPECT_TRUE(rig.run_until_idle(1.0 / 100.0));
  return rig.trace;
}

TEST(MoveOrder, AStepTurnsAndRunsAfterTheFocusAndKeepsTheBattleBusyWhenAsked) {
  act::move_streak = 0;
  auto busy = std::make_shared<act::move_t>();
  busy->serial = 9;
  busy->x = 4;
  busy->y = 5;
  busy->dir = 2;
  busy->is_player = true;
  busy->busy_token = true;
  busy->focus = 9;
  presentation_rig_t rig;
  // The start rule's watch, then each command behind the one before; the
  // token, and with it the busy entry, ends when the step has.
  EXPECT_EQ(play(busy, rig),
            (lines_t{"0 watch(ref)", "10 make_push_weak_callback(live)", "10 make_focus_callback(0x00000009)",
                     "10 with_actor(0x00000009,2,false,false)", "10 run(0x00000009,(4,5),0.25)", "10 callback(ref)"}));

  auto plain = std::make_shared<act::move_t>();
  plain->serial = 8;
  plain->dir = 3;
  presentation_rig_t other;
  // After the player's straight step, another unit's diagonal step; no
  // busy entry and no focus.
  EXPECT_EQ(play(plain, other), (lines_t{"0 watch(ref)", "10 with_actor(0x00000008,3,false,false)",
                                         "10 run(0x00000008,(0,0),0.1767590176271072)"}));
}

// The run on the spot lasts half the "RUN2" motion, at least 0.375 s and
// never longer than the motion, from the moment its start has finished.
TEST(StillOrder, RunsOnTheSpotForHalfItsMotionWithinBounds) {
  struct row_t {
    double run2;
    const char* wait;
    const char* end;
  };
  const row_t rows[] = {{1.0, "10 wait(0.5)", "500 callback(ref)"},
                        {0.6, "10 wait(0.375)", "380 callback(ref)"},
                        {0.3, "10 wait(0.3)", "300 callback(ref)"}};
  for (const row_t& r : rows) {
    auto still = std::make_shared<act::still_t>();
    still->serial = 9;
    still->dir = 4;
    presentation_rig_t rig;
    rig.screen().motion_lengths[{9, "RUN2"}] = r.run2;
    // The start signal's callback goes as the start finishes; the watch of
    // it on the second container then lets the run's wait begin, and the
    // motion's token goes after it.
    EXPECT_EQ(play(still, rig),
              (lines_t{"0 motion_duration(0x00000009,\"RUN2\")", "0 watch(ref)", "0 watch(live)",
                       "10 with_actor(0x00000009,4,false,false)", "10 callback(ref)",
                       "10 motion(0x00000009,9,live,null)", "10 wait(0.27499999999999997)", r.wait, r.end}))
        << r.run2;
  }
  auto keep_facing = std::make_shared<act::still_t>();
  keep_facing->serial = 9;
  presentation_rig_t rig;
  play(keep_facing, rig);
  EXPECT_TRUE(rig.lines("with_actor").empty());
}

class NewBattle : public battle_test::BattleTest {};

TEST_F(NewBattle, StartsAtStreakZero) {
  act::move_streak = 1;
  auto world = ostrel::battle::make_system(false, false);
  EXPECT_EQ(act::move_streak, 0);
}

}  // namespace
