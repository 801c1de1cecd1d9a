// The actor motions on stand-in actors: what each leaves on the actor, the
// fall's fixed steps, the move's core boost and carried-over time, and runs
// that share one "RUN" request.
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "interface/actor_motions.h"
#include "puppet/playing.h"
#include "tests/interface/actor_ops_fixture.h"

namespace actor_ops_test {
namespace {

using Motions = ActorOps;
constexpr float motion_nan_f = std::numeric_limits<float>::quiet_NaN();

// Steps of dt until the node has finished; the number of steps taken.

class MotionRun : public Motions {
 protected:
  // Pushes the node itself, so the caller must not. A node that never ends returns limit, which
  // makes the comparison fail instead of hanging the test.
  int until_done(const I::handle_t& node, double dt = 1.0 / 60.0, int limit = 2000) {
    screen->actor_container()->push(node);
    int steps = 0;
    while (!node->finished() && steps < limit) {
      step(dt);
      ++steps;
    }
    return steps;
  }
};

// The rows act on one actor in turn, each starting where the one before left it, so they cannot be
// reordered or dropped alone. Cell coordinates times 5 give the world position: fly to {3, 2} ends
// at (15, 0, 10), and the run to {3, 4} then ends at (15, 0, 20).
TEST_F(MotionRun, WhatEachMotionLeavesOnTheActor) {
  auto a = add(1);  // at (5, 0, 10), cell (1, 2)
  auto partner = add(2);
  partner->set_base_position(D3DXVECTOR3(20.0f, 3.0f, 20.0f));
  auto watched = std::make_shared<int>(0);
  struct row_t {
    const char* what;
    // A function rather than a finished node, so each motion is built only after the previous row
    // has ended.
    std::function<I::handle_t()> make;
    // Runs after the motion's first step. The hiscale row uses it to let the watched object expire
    // while the motion is under way, which is what lets it end.
    std::function<void()> before;
    D3DXVECTOR3 at;
  };
  const float pi = std::numbers::pi_v<float>;
  const row_t rows[] = {
      {"fly", [&] { return screen->fly(1, {3, 2}, 0.2); }, {}, {15, 0, 10}},
      {"run", [&] { return screen->run(1, {3, 4}, 0.1); }, {}, {15, 0, 20}},
      {"run to the own cell", [&] { return screen->run(1, {3, 4}, 0.1); }, {}, {15, 0, 20}},
      {"launch", [&] { return screen->launch(1, 0.0); }, {}, {15, 60, 20}},
      {"toss, a full hop", [&] { return screen->toss(1, 9.0f, 1.0, 0.3); }, {}, {15, 0, 20}},
      {"toss, half the arc", [&] { return screen->toss(1, 9.0f, 0.5, 0.3); }, {}, {15, 9, 20}},
      {"subside", [&] { return screen->subside(1, 1.0); }, {}, {15, 0, 20}},
      {"drop", [&] { return screen->drop(1, 2.0); }, {}, {15, -52.5f, 20}},
      {"step with NaN second height and time", [&] {
         // Only the first height, 4, is given. With the second height and the first time NaN the
         // step still ends on the floor of cell {1, 1}, at (5, 0, 5).
         return screen->step2(1, {1, 1}, 2, 4.0f, motion_nan_f, 0.1, std::numeric_limits<double>::quiet_NaN(), 0.2, 1.0f,
                              nullptr);
       }, {}, {5, 0, 5}},
      {"move2 with a direction", [&] { return screen->move2(1, {2, 2}, 4, 0.2, false); }, {}, {10, 0, 10}},
      {"recipro with no way back", [&] { return screen->recipro(1, {0, 0}, {1.0f, 1.0f}, 0.1, 0.1, 0.0); }, {},
       {0, 0, 0}},
      {"dynamic onto a partner", [&] { return screen->dynamic(1, 0, 0, 0, 2, 0, 5.0f, 0.3); }, {}, {20, 3, 20}},
      {"dynamic without a partner", [&] { return screen->dynamic(1, 0, 0, 0, 77, 0, 5.0f, 0.3); }, {}, {20, 3, 20}},
      {"hiscale", [&] { return screen->hiscale(1, watched, 0.0f, 2.0f); }, [&] { watched.reset(); }, {20, 3, 20}},
      {"unit wait", [&] { return screen->unit_wait(1, std::weak_ptr<void>()); }, {}, {20, 3, 20}},
  };
  for (const row_t& row : rows) {
    I::handle_t node = row.make();
    screen->actor_container()->push(node);
    step(1.0 / 60.0);
    if (row.before) row.before();
    int steps = 0;
    while (!node->finished() && steps++ < 2000) step(1.0 / 60.0);
    ASSERT_TRUE(node->finished()) << row.what;
    EXPECT_NEAR(a->base_position.x, row.at.x, 1e-3) << row.what;
    EXPECT_NEAR(a->base_position.y, row.at.y, 1e-3) << row.what;
    EXPECT_NEAR(a->base_position.z, row.at.z, 1e-3) << row.what;
  }
  // The rows after the run to {3, 4} moved the actor elsewhere but left its cell alone, so cell
  // and position no longer agree here. The index is 3 + 4 * 10 = 43.
  EXPECT_EQ(a->cell, (I::cell_t{3, 4})) << "the last horizontal move's cell";
  EXPECT_EQ(a->cell_index, 43);
  EXPECT_FLOAT_EQ(a->facing, pi) << "move2 faced direction 4";
  EXPECT_EQ(a->scale_anim, 1.0f) << "hiscale puts the scale back";
  EXPECT_TRUE(std::isnan(figure(*a).angle)) << "the drop leaves the angle NaN";
}

TEST_F(MotionRun, AFallFromSixtyLandsAfterThirtyEightSteps) {
  auto a = add(1);
  a->set_base_position(D3DXVECTOR3(5.0f, 60.0f, 10.0f));
  // 38 steps of 1/120 s are about 0.32 s of falling. The exact count holds because the test's step
  // equals the fall's own fixed step.
  EXPECT_EQ(until_done(screen->subside(1, 1.0), 1.0 / 120.0), 38);
  EXPECT_EQ(a->base_position.y, 0.0f);
  // Already on the floor: lands once a whole step of time has gathered.
  I::handle_t again = screen->subside(1, 1.0);
  screen->actor_container()->push(again);
  step(1.0 / 240.0);
  EXPECT_FALSE(again->finished());
  // Two halves of 1/120 s make one fixed step. The extra nanosecond keeps rounding from leaving
  // the sum just short of it.
  step(1.0 / 240.0 + 1e-9);
  EXPECT_TRUE(again->finished());
}

// The boost must come once, at a step that depends on the length of the move. For 0.15 s it comes
// at step 3, 0.075 s in, leaving about 0.15 - 0.075 + 0.2 = 0.275 s. For 1 s it comes at step 36,
// 0.9 s in, leaving about 0.3 s.
TEST_F(MotionRun, MovesBoostTheCoreOnceBeforeTheirEnd) {
  struct case_t {
    double seconds;
    int boost_step;  // steps of 0.025 s
  };
  auto a = add(1);
  int target = 3;
  for (case_t c : {case_t{0.15, 3}, case_t{1.0, 36}}) {
    // The target moves on by one cell per case, so the second flight also has a distance to cover.
    I::handle_t node = screen->fly(1, {target++, 2}, c.seconds);
    screen->actor_container()->push(node);
    // A step of zero starts the node without using up time, so the steps counted below begin at
    // the start of the move.
    step(0.0);
    for (int i = 1; i < c.boost_step; ++i) {
      step(0.025);
      EXPECT_EQ(core->boost_left(), 0.0) << c.seconds << " s, step " << i;
    }
    step(0.025);
    EXPECT_NEAR(core->boost_left(), c.seconds - c.boost_step * 0.025 + 0.2, 0.03) << c.seconds;
    while (!node->finished()) step(0.025);
    for (int i = 0; i < 40; ++i) step(0.025);  // the boost runs out
    // Time left over from this move would shorten the next one and shift its boost step.
    a->carry_over = 0.0;
  }
}

TEST_F(MotionRun, TwoRunsShareOneRunRequestAndCarryTheOvershoot) {
  auto a = add(1);
  I::handle_t first = screen->run(1, {2, 2}, 0.1);  // 1 cell: 0.1 s
  screen->actor_container()->push(first);
  step(0.0);
  EXPECT_EQ(live_requests(*a, "RUN"), 1);
  // Three steps of 0.04 s pass the 0.1 s end by 0.02 s, and that remainder is kept on the actor
  // for the next run.
  for (int i = 0; i < 3; ++i) step(0.04);  // 0.12 s: 0.02 s over
  ASSERT_TRUE(first->finished());
  EXPECT_NEAR(a->carry_over, 0.02, 1e-9);
  EXPECT_EQ(live_requests(*a, "RUN"), 1) << "kept for 0.1 s after the run";
  I::handle_t second = screen->run(1, {4, 2}, 0.1);
  screen->actor_container()->push(second);
  // Even a step of zero moves the actor, because the carried 0.02 s is spent at the start. Two
  // cells take 0.2 s, so it covers a tenth of the 10 units and stands at x = 11.
  step(0.0);
  EXPECT_EQ(a->carry_over, 0.0);
  EXPECT_NEAR(a->base_position.x, 10.0f + 10.0f * 0.02f / 0.2f, 1e-4) << "the overshoot is run at once";
  EXPECT_EQ(live_requests(*a, "RUN"), 1) << "the same request goes on";
  while (!second->finished()) step(0.04);
  // Another 0.2 s, longer than the 0.1 s for which a finished run keeps its request.
  for (int i = 0; i < 5; ++i) step(0.04);
  EXPECT_EQ(live_requests(*a, "RUN"), 0);
}

TEST_F(MotionRun, ABlurOfAnExpiredObjectAndAMotionWithoutAnActorEndAtOnce) {
  add(1);
  // A default weak_ptr has already expired, so the blur ends although its actor exists.
  I::handle_t blur = screen->blur(1, std::weak_ptr<void>());
  screen->actor_container()->push(blur);
  step(1.0 / 60.0);
  EXPECT_TRUE(blur->finished());
  // No actor 9 was added, so even a step of zero finishes a flight meant to last a second.
  I::handle_t missing = screen->fly(9, {1, 1}, 1.0);
  screen->actor_container()->push(missing);
  step(0.0);
  EXPECT_TRUE(missing->finished());
}

}  // namespace
}  // namespace actor_ops_test
