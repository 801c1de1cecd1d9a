// Motion requests and holds on actors, warp executors shared by the steps
// and holds of one warp, tokens, and chaining behind units' commands.
#include "interface/fader.h"
#include "interface/warp.h"
#include "tests/interface/actor_ops_fixture.h"

namespace actor_ops_test {
namespace {

using Holds = ActorOps;

// The request for a motion and the hold passed with it live apart: the request lasts as long as
// the owner, while the hold replaces the actor's list at once, even when the state names no
// motion.
TEST_F(Holds, MotionRequestsLastWhileTheirOwnerAndAlwaysReplaceTheHolds) {
  auto a = add(1);
  auto old_hold = std::make_shared<int>(0);
  a->current_holds.push_back(old_hold);
  auto hold = std::make_shared<int>(1);
  auto owner = std::make_shared<int>(0);
  run(screen->motion(1, 0, owner, hold));  // state 0 names nothing
  EXPECT_EQ(a->current_holds, (std::vector<std::shared_ptr<void>>{hold}));
  // A null hold empties the list; it is not stored as an entry.
  run(screen->motion(1, 9, owner, nullptr));
  EXPECT_TRUE(a->current_holds.empty());
  EXPECT_EQ(live_requests(*a, "RUN"), 1);
  owner.reset();
  // The owner's end is not seen at the moment of reset() but while the scene steps, so the request
  // is counted after two frames.
  step(1.0 / 60.0);
  step(1.0 / 60.0);
  EXPECT_EQ(live_requests(*a, "RUN"), 0) << "the watcher let go with the owner";
  run(screen->motion(1, 9, std::weak_ptr<void>(), nullptr));
  EXPECT_EQ(live_requests(*a, "RUN"), 0) << "an expired owner asks nothing";
}

TEST_F(Holds, PosesReplaceTheHoldsWhetherOrNotTheFigureCanPlayThem) {
  auto a = add(1);
  auto first = std::make_shared<int>(0);
  auto second = std::make_shared<int>(1);
  // An empty pose name gives the figure nothing to play, yet the hold still has to take the place
  // of the old ones.
  run(screen->pose(1, "", true, first, 0.0));
  EXPECT_EQ(a->current_holds, (std::vector<std::shared_ptr<void>>{first}));
  run(screen->damage_pose(1, 0.2, second));
  EXPECT_EQ(a->current_holds, (std::vector<std::shared_ptr<void>>{second}));
  run(screen->proceed(1));
  EXPECT_EQ(trace.back(), "proceed(0x00000001)");
}

TEST_F(Holds, TokensAndMoveTokens) {
  auto a = add(1);
  // A null token is dropped, so the two entries counted below are the callback and the shared
  // token.
  run(screen->attach(1, nullptr));
  EXPECT_TRUE(a->tokens.empty());
  auto token = std::make_shared<int>(0);
  run(screen->attach_to_actor(1, screen->callback([] {})));
  run(screen->actor_callback(1, token));
  EXPECT_EQ(a->tokens.size(), 2u);
  auto expired = std::make_shared<int>(0);
  a->move_tokens.push_back(expired);
  expired.reset();
  run(screen->add_move_token(1, std::weak_ptr<void>()));
  EXPECT_EQ(a->move_tokens.size(), 1u) << "an expired token prunes nothing";
  // Adding a live token first clears out the expired entries. The count stays at 1 because the
  // dead entry goes as the new one comes.
  run(screen->add_move_token(1, token));
  ASSERT_EQ(a->move_tokens.size(), 1u);
  EXPECT_EQ(a->move_tokens.back().lock(), token);
}

class Warps : public ActorOps {
 protected:
  // In world units the from end, cell (1, 2), is (5, 0, 10) and the to end, cell (6, 6), is (30,
  // 0, 30). The tests tell by these two places which end the figure stands at.
  std::shared_ptr<I::warp_t> warp_of(std::uint32_t unit) {
    auto w = std::make_shared<I::warp_t>();
    w->unit = unit;
    w->from = {1, 2};
    w->from_direction = 0;
    w->to = {6, 6};
    w->to_direction = 4;
    return w;
  }
  // The step is unit 1's whichever warp is passed. Only the hold time varies, so that two steps
  // sharing a warp end at different times.
  I::handle_t long_step(const std::shared_ptr<I::warp_t>& w, double hold) {
    return screen->step(1, {6, 7}, 0, 1.0f, 1.0f, 0.1, 0.1, hold, 0.0f, w, nullptr);
  }
};

// The warp points at its executor weakly and the running steps own it. The second step therefore
// joins the first one's executor, and the figure goes back when the last owner lets go.
TEST_F(Warps, TwoStepsOfOneWarpShareOneExecutorAndReturnAfterTheSecond) {
  auto a = add(1);
  const float pull = a->definition->depth_pull;
  auto w = warp_of(1);
  I::handle_t first = long_step(w, 0.2);
  I::handle_t second = long_step(w, 0.5);
  screen->container()->push(first);
  screen->container()->push(second);
  step(1.0 / 60.0);
  // Taken while both steps run. Comparing it after the first step ends shows that the executor is
  // still the same one and was not made anew.
  std::weak_ptr<void> executor = w->executor;
  ASSERT_FALSE(executor.expired());
  EXPECT_EQ((*a->puppet)->base_depth, pull + 0.5f) << "to a direction-4 end";
  EXPECT_EQ(a->cell, (I::cell_t{1, 2})) << "a warp moves the figure, not the cell";
  while (!first->finished()) step(1.0 / 60.0);
  EXPECT_EQ(w->executor.lock(), executor.lock()) << "still held by the second step";
  while (!second->finished()) step(1.0 / 60.0);
  EXPECT_TRUE(w->executor.expired());
  EXPECT_EQ((*a->puppet)->base_depth, pull) << "the return";
  EXPECT_EQ(a->base_position, D3DXVECTOR3(5.0f, 0.0f, 10.0f)) << "back at the from end";
}

// A hold ties the executor to an owner instead of to a step's length, so the figure stays at the
// far end until the owner is gone.
TEST_F(Warps, AHoldKeepsTheExecutorUntilItsOwnerHasGone) {
  auto a = add(1);
  add(2);
  auto owner = std::make_shared<int>(0);
  I::handle_t none = screen->hold(1, nullptr, owner);
  run(none);
  step(0.0);
  EXPECT_TRUE(none->finished()) << "an empty warp gives a node that just ends";
  // The warp is unit 2's but the hold is asked for unit 1, and such a mismatch must not create an
  // executor.
  auto other = warp_of(2);
  run(screen->hold(1, other, owner));
  EXPECT_TRUE(other->executor.expired()) << "another unit's warp does nothing";
  auto w = warp_of(1);
  run(screen->hold(1, w, owner));
  EXPECT_FALSE(w->executor.expired());
  EXPECT_EQ(a->base_position, D3DXVECTOR3(30.0f, 0.0f, 30.0f));
  for (int i = 0; i < 5; ++i) step(1.0 / 60.0);
  EXPECT_FALSE(w->executor.expired());
  // As with motions, letting the owner go takes effect while stepping, hence the frames before the
  // check.
  owner.reset();
  for (int i = 0; i < 5; ++i) step(1.0 / 60.0);
  EXPECT_TRUE(w->executor.expired());
  EXPECT_EQ(a->base_position, D3DXVECTOR3(5.0f, 0.0f, 10.0f));
}

// The hider stays alive throughout. The executor's request to show merely outranks the hide for as
// long as the executor lives, so the actor is hidden again without a new command.
TEST_F(Warps, AWarpOfAHiddenActorShowsItAtOnceAtTheFarEnd) {
  auto a = add(1);
  auto hider = std::make_shared<int>(0);
  run(screen->hide(1, hider, true, false, 0));
  ASSERT_TRUE(screen->is_hidden(1));
  auto owner = std::make_shared<int>(0);
  auto w = warp_of(1);
  run(screen->hold(1, w, owner));
  EXPECT_FALSE(screen->is_hidden(1)) << "the executor's show request rules";
  EXPECT_EQ(a->fader->alpha(), 1.0);
  owner.reset();
  for (int i = 0; i < 5; ++i) step(1.0 / 60.0);
  EXPECT_TRUE(screen->is_hidden(1)) << "the hide rules again once the executor has gone";
}

TEST_F(Holds, APairOfOneUnitTwiceWaitsLikeThatUnitAlone) {
  int after_pair = 0, after_other = 0;
  auto keep = std::make_shared<int>(0);
  add(3);
  I::handle_t wait = screen->unit_wait(3, keep);
  screen->actor_container()->push(wait);
  // A step of no length takes up the wait, so unit 3 has a pending command before anything is
  // chained behind it.
  step(0.0);
  // Both halves of this pair name unit 3, which must not make the callback wait on itself or run
  // early. The second callback names unit 4, which has nothing pending, and so runs at the next
  // step.
  screen->push_after_pair(screen->callback([&after_pair] { ++after_pair; }), 3, 3);
  screen->push_after_pair(screen->callback([&after_other] { ++after_other; }), 4, 0);
  step(0.0);
  EXPECT_EQ(after_pair, 0) << "unit 3 still has a pending command";
  EXPECT_EQ(after_other, 1);
  keep.reset();
  // The wait ends some frames after its owner has gone, not at the reset itself.
  for (int i = 0; i < 3; ++i) step(1.0 / 60.0);
  EXPECT_TRUE(wait->finished());
  wait.reset();  // a join waits for its nodes to be let go
  step(0.0);
  EXPECT_EQ(after_pair, 1);
}

}  // namespace
}  // namespace actor_ops_test
