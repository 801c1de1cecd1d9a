// The command nodes on injected steps: moment and sustained commands, their
// chaining, the waits and watches, the actor commands and the node searches.
#include "interface/command.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interface/actor.h"
#include "interface/neutral_facade.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/small_stack.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::Interface::handle_t;
using lines_t = std::vector<std::string>;
namespace I = ostrel::Interface;

// A neutral facade on its own advancers, with an actor for unit 7 only.
struct actor_screen_t : I::neutral_facade_t {
  explicit actor_screen_t(ostrel::advancer::container_t& advancers) : neutral_facade_t(advancers) {}
  std::shared_ptr<I::actor_t> actor(std::uint32_t serial) override { return serial == 7 ? seven : nullptr; }
  std::shared_ptr<I::actor_t> seven = test_support::stand_in_actor(7);
};

class Commands : public ::testing::Test {
 protected:
  // One step of dt seconds; running: the battle's process runs; on_top: it
  // is in the foreground.
  void step(double dt, bool running = true, bool on_top = true) {
    ostrel::inputter::state_t state;
    state.dt = dt;
    state.process_enabled = running;
    state.on_top = on_top;
    advancers.advance_all(state);
  }
  handle_t mark(const std::string& name) {
    return std::make_shared<I::callback_t>([this, name] { log.push_back(name); }, screen.get());
  }
  handle_t wait(double seconds) { return std::make_shared<I::wait_time_t>(screen.get(), seconds); }

  test_support::temp_roots_t roots_;
  ostrel::advancer::container_t advancers;
  std::unique_ptr<actor_screen_t> screen = std::make_unique<actor_screen_t>(advancers);
  lines_t log;
};

TEST_F(Commands, AWaitOfZeroEndsOnItsFirstRunningStepNotInThePush) {
  handle_t w = screen->container()->push(wait(0.0));
  w->push(mark("after"));
  EXPECT_FALSE(w->finished());
  step(0.0);  // a running step of no time still ends a spent wait
  EXPECT_TRUE(w->finished());
  EXPECT_EQ(log, lines_t{"after"});
}

TEST_F(Commands, AWaitCountsOnlyRunningSteps) {
  handle_t w = screen->container()->push(wait(1.0));
  w->push(mark("done"));
  step(0.4);
  step(0.4, false);  // the process does not run: no time passes
  step(0.4);
  EXPECT_TRUE(log.empty());
  step(0.4);
  EXPECT_EQ(log, lines_t{"done"});
}

// An advancer behind every command, as the facade itself is in a battle.
struct idle_advancer_t : ostrel::advancer::node_t {
  idle_advancer_t() : node_t(0x7FFFFFFD) {}
  void advance(ostrel::inputter::state_t&) override {}
};

TEST_F(Commands, AWaitReachedInThePassReceivesThatStepsTime) {
  // wait(1) -> A -> wait(0.5) -> B: A runs in the pass the first wait ends
  // in, and the second wait, reached in that pass, already counts its step.
  auto behind = std::make_shared<idle_advancer_t>();
  advancers.push(behind);
  handle_t first = screen->container()->push(wait(1.0));
  first->push(mark("A"))->push(wait(0.5))->push(mark("B"));
  step(0.5);
  EXPECT_TRUE(log.empty());
  step(0.5);
  EXPECT_EQ(log, (lines_t{"A", "B"}));
}

TEST_F(Commands, AFinishedWaitKeptByAHandleStepsNoMoreAndLeavesThePassOnceItDies) {
  handle_t w = screen->container()->push(wait(0.5));
  const std::size_t entries = advancers.size();
  step(0.5);
  ASSERT_TRUE(w->finished());
  step(0.5);
  EXPECT_EQ(static_cast<I::wait_time_t*>(w.get())->remaining(), 0.0) << "no step after it finished";
  w.reset();
  step(0.0);
  EXPECT_EQ(advancers.size(), entries - 1);
}

TEST_F(Commands, AWaitStartedByTheLastAdvancerBeginsOnTheNextStep) {
  handle_t first = screen->container()->push(wait(0.5));
  first->push(mark("A"))->push(wait(0.5))->push(mark("B"));
  step(0.5);
  EXPECT_EQ(log, lines_t{"A"});
  step(0.5);
  EXPECT_EQ(log, (lines_t{"A", "B"}));
}

TEST_F(Commands, PushesOntoANodeStartInPushOrderAndOntoAFinishedNodeAtOnce) {
  handle_t gate = screen->container()->push(wait(0.1));
  gate->push(mark("one"));
  gate->push(mark("two"));
  step(0.1);
  EXPECT_EQ(log, (lines_t{"one", "two"}));
  gate->push(mark("late"));
  EXPECT_EQ(log, (lines_t{"one", "two", "late"}));
}

TEST_F(Commands, AWatchEndsWithTheLastOwnerAndAtOnceForAGoneObject) {
  auto object = std::make_shared<int>(0);
  handle_t watch = screen->container()->push(std::make_shared<I::wait_watch_t>(screen.get(), object));
  handle_t gone = screen->container()->push(std::make_shared<I::wait_watch_t>(screen.get(), std::shared_ptr<int>()));
  step(0.1);
  EXPECT_TRUE(gone->finished());
  EXPECT_FALSE(watch->finished());
  object.reset();
  step(0.1, false);
  EXPECT_FALSE(watch->finished());
  step(0.1);
  EXPECT_TRUE(watch->finished());
}

TEST_F(Commands, WaitAdvEndsOnlyOnAForegroundStepWithNothingPending) {
  int pending = 1;
  handle_t w = screen->container()->push(std::make_shared<I::wait_adv_t>(screen.get(), [&] { return pending != 0; }));
  step(0.1);
  EXPECT_FALSE(w->finished());
  pending = 0;
  step(0.1, true, false);  // another process is on top
  EXPECT_FALSE(w->finished());
  step(0.1);
  EXPECT_TRUE(w->finished());
}

TEST_F(Commands, ActorCommandsRunOnlyOnAFoundActorAndTheChainGoesOn) {
  std::vector<std::uint32_t> seen;
  const auto on = [&](std::uint32_t unit) {
    return std::make_shared<I::actor_callback_t>(screen.get(), unit, [&seen, unit](I::actor_t&) { seen.push_back(unit); });
  };
  handle_t chain = screen->container()->push(on(7));
  chain = chain->push(on(8))->push(on(0))->push(std::make_shared<I::actor_callback_t>(screen.get(), 7, nullptr));
  chain->push(mark("after"));
  EXPECT_EQ(seen, std::vector<std::uint32_t>{7});
  EXPECT_EQ(log, lines_t{"after"});
}

// A wait bound to a list of units.
struct listed_wait_t : I::wait_time_t, I::has_actors_t {
  listed_wait_t(I::implement_t* owner, double seconds, std::vector<std::uint32_t> units)
      : wait_time_t(owner, seconds), has_actors_t(std::move(units)) {
    settle_on_finish(mark);
  }
};

TEST_F(Commands, TheNodeSearchesFollowTheirRules) {
  auto token = std::make_shared<int>(0);
  const handle_t odd = std::make_shared<I::odd_t>(screen.get(), token);
  const handle_t watch = std::make_shared<I::wait_watch_t>(screen.get(), token);
  const handle_t one = std::make_shared<I::bound_t<I::wait_time_t>>(5, screen.get(), 1.0);
  const handle_t many = std::make_shared<listed_wait_t>(screen.get(), 1.0, std::vector<std::uint32_t>{9, 3});
  const handle_t done = std::make_shared<I::bound_t<I::callback_t>>(5, nullptr);
  screen->container()->push(done);  // finished at once
  const struct {
    const char* name;
    std::vector<std::uint32_t> units;  // one unit: is_actor_t too
    bool odd, watch, one, many;
  } cases[] = {
      {"the bound unit", {5}, true, false, true, false},
      {"a unit of the list", {3}, true, false, false, true},
      {"another unit", {4}, true, false, false, false},
      {"several, one bound", {1, 5}, true, false, true, false},
      {"several, one listed", {9, 2}, true, false, false, true},
      {"none", {}, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const I::is_actors_t several(c.units);
    EXPECT_EQ(several(*odd), c.odd);
    EXPECT_EQ(several(*watch), c.watch);
    EXPECT_EQ(several(*one), c.one);
    EXPECT_EQ(several(*many), c.many);
    EXPECT_FALSE(several(*done));
    if (c.units.size() == 1) {
      const I::is_actor_t single(c.units[0]);
      EXPECT_EQ(single(*odd), c.odd);
      EXPECT_EQ(single(*watch), c.watch);
      EXPECT_EQ(single(*one), c.one);
      EXPECT_EQ(single(*many), c.many);
      EXPECT_FALSE(single(*done));
    }
  }
  // A borrowed list is searched where the caller keeps it, also in copies.
  std::vector<std::uint32_t> kept{5};
  const I::is_actors_t borrowed(&kept);
  I::is_actors_t copy = borrowed;
  kept = {6};
  EXPECT_FALSE(copy(*one));
}

TEST_F(Commands, AnOddNodeMakesEveryUnitBusyWhileItRuns) {
  auto token = std::make_shared<int>(0);
  screen->actor_container()->push(screen->odd(token));
  EXPECT_FALSE(screen->is_actor_busy(42));  // the neutral facade's watch finishes at once
  auto odd = std::make_shared<I::odd_t>(screen.get(), token);
  screen->actor_container()->push(odd);
  EXPECT_TRUE(screen->is_actor_busy(42));
  token.reset();
  step(0.1);
  EXPECT_FALSE(screen->is_actor_busy(42));
}

// Joins skip their walk when no node can be pending for the units: a node
// counts for its units from its making until it finishes (even while a handle
// still holds it), or until it dies unstarted.
TEST_F(Commands, AUnitCountsAsPendingFromItsNodesMakingUntilItFinishes) {
  using token_t = std::shared_ptr<int>;
  const struct {
    const char* name;
    std::function<handle_t(const token_t&)> make;
    std::vector<std::uint32_t> pending;  // also the join's units
    bool every;
  } cases[] = {
      {"bound", [&](const token_t&) { return handle_t(std::make_shared<I::bound_t<I::wait_time_t>>(501, screen.get(), 0.5)); },
       {501}, false},
      {"listed",
       [&](const token_t&) {
         return handle_t(std::make_shared<listed_wait_t>(screen.get(), 0.5, std::vector<std::uint32_t>{503, 502}));
       },
       {502, 503}, false},
      {"odd", [&](const token_t& token) { return handle_t(std::make_shared<I::odd_t>(screen.get(), token)); }, {504},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    auto token = std::make_shared<int>(0);
    for (std::uint32_t unit : c.pending) EXPECT_FALSE(I::pending_mark_t::possible(unit));
    c.make(token);  // dies unstarted
    EXPECT_FALSE(I::pending_mark_t::possible(c.pending));
    handle_t node = screen->actor_container()->push(c.make(token));
    for (std::uint32_t unit : c.pending) EXPECT_TRUE(I::pending_mark_t::possible(unit));
    EXPECT_EQ(I::pending_mark_t::possible(505), c.every);
    screen->has_actors_node(c.pending)->push(mark("joined"));
    screen->has_actor_node(505)->push(mark("other"));
    step(0.25);
    EXPECT_EQ(log, (c.every ? lines_t{} : lines_t{"other"}));
    EXPECT_TRUE(screen->is_actor_busy(c.pending.back()));
    token.reset();
    step(0.5);
    ASSERT_TRUE(node->finished());
    EXPECT_FALSE(I::pending_mark_t::possible(c.pending));  // though a handle still holds it
    EXPECT_FALSE(screen->is_actor_busy(c.pending.back()));
    node.reset();  // a join waits until the node it found is gone
    step(0.1);
    step(0.1);  // odd: "other" waits behind "joined", found under the odd node
    EXPECT_EQ(log, (c.every ? lines_t{"joined", "other"} : lines_t{"other", "joined"}));
  }
}

TEST_F(Commands, HandlesHeldPastTheFacadeDoNothingWhenStarted) {
  handle_t held_callback = mark("late");
  handle_t held_wait = wait(1.0);
  handle_t running = screen->container()->push(wait(5.0));
  screen.reset();
  // The containers went with the facade; a handle still held runs nothing.
  ostrel::advancer::container_t others;
  auto driver = ostrel::driver::make_driver(others, 0);
  driver->push(held_callback);
  driver->push(held_wait);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(held_callback->finished());
  EXPECT_TRUE(held_wait->finished());
  step(1.0);
  EXPECT_FALSE(running->finished());
}

// The long chains run on a stack of kChainStack bytes, and a chain far
// longer than that stack could hold one level per command, even of the least
// frame: a walk that recursed a command at a time would overrun it.
constexpr std::size_t kChainStack = 256 * 1024;
constexpr int kLongChain = 4 * kChainStack / test_support::kLeastFrame;

class LongChains : public Commands {
 protected:
  // A wait with kLongChain moment commands behind it, each checking its place.
  handle_t build(handle_t head) {
    handle_t h = head;
    for (int i = 0; i < kLongChain; ++i) {
      h = h->push(std::make_shared<I::callback_t>([this, i] { in_order += (ran++ == i) ? 1 : 0; }, screen.get()));
    }
    return h;
  }
  int ran = 0;
  int in_order = 0;
};

TEST_F(LongChains, ALongChainOfMomentCommandsRunsToIdleInOrder) {
  test_support::run_on_small_stack(kChainStack, [&] {
    handle_t head = screen->container()->push(wait(0.5));
    build(head)->push(mark("after"));
    head.reset();
    step(0.5);
    EXPECT_TRUE(screen->container()->is_idle());
    EXPECT_EQ(ran, kLongChain);
    EXPECT_EQ(in_order, kLongChain);
    EXPECT_EQ(log, lines_t{"after"});
  });
}

TEST_F(LongChains, ANodeSearchReachesItsEnd) {
  test_support::run_on_small_stack(kChainStack, [&] {
    handle_t head = screen->container()->push(wait(0.5));
    build(head);
    // The join waits for the chain's last leaf, far down.
    screen->container()->push_after([](const ostrel::driver::node_t&) { return true; })->push(mark("joined"));
    step(0.5);
    step(0.1);  // the join sees its leaf gone on the next pass
    EXPECT_EQ(log, lines_t{"joined"});
    EXPECT_EQ(ran, kLongChain);
  });
}

TEST_F(LongChains, TheTeardownOfAnUnstartedChainReachesItsEnd) {
  test_support::run_on_small_stack(kChainStack, [&] {
    // A chain that never starts is dropped whole, none of it run.
    build(mark("never"));
    EXPECT_EQ(ran, 0);
  });
}

TEST_F(Commands, SuccessorsStartDepthFirstWithEachBranchBeforeTheNext) {
  handle_t head = screen->container()->push(wait(0.1));
  head->push(mark("a"))->push(mark("a1"));
  handle_t b = head->push(mark("b"));
  b->push(mark("b1"))->push(mark("b2"));
  b->push(mark("b3"));
  head->push(mark("c"));
  step(0.1);
  EXPECT_EQ(log, (lines_t{"a", "a1", "b", "b1", "b2", "b3", "c"}));
}

}  // namespace
