// Hide and show requests on an actor's fader, and death.
#include <cfloat>

#include "interface/fader.h"
#include "tests/interface/actor_ops_fixture.h"

namespace actor_ops_test {
namespace {

using Fades = ActorOps;

// An actor without a fader counts as fully shown, so tests can read one number in both cases.
double faded(const I::actor_t& a) { return a.fader ? a.fader->alpha() : 1.0; }


TEST_F(Fades, TheSmallestKeyRulesAndANegativeKeyFadesSlower) {
  auto a = add(1);
  auto slow = std::make_shared<int>(0);
  auto quick = std::make_shared<int>(0);
  // The arguments after the owner are instant, snap and key. Both owners stay alive here, so two
  // hides compete and only the key decides between them.
  run(screen->hide(1, quick, false, false, 0));
  run(screen->hide(1, slow, false, false, -1));
  ASSERT_NE(a->fader, nullptr);
  // Twelve frames are 0.2 s of the 0.25 s fade, so some alpha is left; three more frames complete
  // the 15.
  for (int i = 0; i < 12; ++i) step(1.0 / 60.0);  // 0.2 s
  EXPECT_GT(faded(*a), 0.0) << "key -1 rules: a quarter of a second";
  for (int i = 0; i < 3; ++i) step(1.0 / 60.0);
  EXPECT_NEAR(faded(*a), 0.0, 1e-9);
  slow.reset();
  EXPECT_TRUE(screen->is_hidden(1)) << "the key-0 request rules now";
  // A show of key -5 rules over a newer hide of key 0.
  auto show_owner = std::make_shared<int>(0);
  auto newer = std::make_shared<int>(0);
  run(screen->show(1, show_owner, false, false, -5));
  run(screen->hide(1, newer, false, false, 0));
  EXPECT_FALSE(screen->is_hidden(1));
  for (int i = 0; i < 20; ++i) step(1.0 / 60.0);
  EXPECT_EQ(faded(*a), 1.0);
}

TEST_F(Fades, ExpiredRequestsMakeNoFaderAndTheFaderEndsOnceShown) {
  auto a = add(1);
  {
    auto gone = std::make_shared<int>(0);
    I::handle_t node = screen->hide(1, gone, false, false, 0);
    // The owner goes after the node is made but before it runs, which works only because the node
    // does not keep the owner alive.
    gone.reset();
    run(node);
  }
  EXPECT_EQ(a->fader, nullptr) << "an owner that ended before the start asks nothing";
  EXPECT_FALSE(screen->is_hidden(1));
  EXPECT_FALSE(screen->is_hidden(99));

  struct case_t {
    bool snap;
    int frames_to_show;  // frames of 1/60 s after the owner ends
  };
  for (case_t c : {case_t{false, 15}, case_t{true, 1}}) {
    auto owner = std::make_shared<int>(0);
    run(screen->hide(1, owner, true, c.snap, 0));
    EXPECT_EQ(faded(*a), 0.0) << "an instant request hides in the same frame";
    step(1.0 / 60.0);
    owner.reset();
    // This answer comes from the live requests, not from the alpha, which is still 0 at this
    // moment.
    EXPECT_FALSE(screen->is_hidden(1)) << "every request has expired";
    // Stops one frame short of the full time. With snap that is no frame at all, so the next check
    // sees the alpha before it jumps.
    for (int i = 0; i < c.frames_to_show - 1; ++i) step(1.0 / 60.0);
    EXPECT_LT(faded(*a), 1.0) << "snap " << c.snap;
    step(1.0 / 60.0);
    EXPECT_NEAR(faded(*a), 1.0, 1e-9) << "snap " << c.snap;
    step(1.0 / 60.0);
    step(1.0 / 60.0);
    EXPECT_EQ(a->fader, nullptr) << "shown and unasked, the fader lets go; snap " << c.snap;
  }
}

TEST_F(Fades, DeathFadesOverHalfASecondOrAtOnceAndRemovesTheActor) {
  for (bool at_once : {true, false}) {
    // Serial 1 can be added again in the second pass because the first death removed its actor.
    auto a = add(1);
    I::handle_t node = screen->dead(1, at_once);
    run(node);
    // Death adds its own factor at the end of the puppet's list. At once, it starts at the
    // smallest normal positive double, practically invisible but not zero.
    const double factor = *(*a->puppet)->alpha_mods->back().lock();
    EXPECT_EQ(factor, at_once ? DBL_MIN : 1.0);
    step(0.0);
    EXPECT_EQ(screen->actor(1) != nullptr, true) << "a step of no time removes nothing";
    const int frames = at_once ? 1 : 30;
    for (int i = 0; i < frames - 1; ++i) step(1.0 / 60.0);
    EXPECT_NE(screen->actor(1), nullptr) << "at_once " << at_once;
    // The extra 1e-9 makes up for rounding in the sum of thirty steps of 1/60, which might
    // otherwise end just below half a second.
    step(1.0 / 60.0 + 1e-9);
    EXPECT_EQ(screen->actor(1), nullptr) << "at_once " << at_once;
    EXPECT_TRUE(node->finished());
  }
  I::handle_t missing = screen->dead(42, false);
  run(missing);
  EXPECT_TRUE(missing->finished()) << "no actor: done at once";
}

TEST_F(Fades, TheOldFormsMapOntoOwnerInstantSnapAndKey) {
  auto a = add(1);
  auto token = std::make_shared<int>(0);
  I::visibility_t request{token, true, false, 0};
  run(screen->hide(1, request));
  EXPECT_EQ(faded(*a), 0.0);
  I::handle_t owner_node = screen->callback([] {});
  run(screen->make_hide_callback(1, owner_node, true, true, -3));
  // Both requests are alive and the queue is sorted by key, so the later -3 stands before the
  // earlier 0. The show with -9 then goes ahead of both.
  ASSERT_EQ(a->fader->queue().size(), 2u);
  EXPECT_EQ(a->fader->queue().front().key, -3);
  EXPECT_TRUE(a->fader->queue().front().snap);
  run(screen->make_show_callback(1, {token, false, false, -9}));
  EXPECT_FALSE(screen->is_hidden(1));
}

}  // namespace
}  // namespace actor_ops_test
