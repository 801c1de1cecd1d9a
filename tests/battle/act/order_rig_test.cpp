// The order model and the run context on the battle screen, with the time
// every node starts at (milliseconds in the rig's trace).
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/log_order.h"
#include "battle/act/order.h"
#include "battle/act/run_context.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace act = ostrel::battle::act;
using act::handle_t;
using lines_t = std::vector<std::string>;
using test_support::presentation_rig_t;

// Queues a traced mark behind `after`.
struct mark_t : act::toppable_t {
  explicit mark_t(std::string name) : name(std::move(name)) {}
  void execute(handle_t& result, ostrel::Interface::interface_t& facade, handle_t& after) override {
    // Passing the log node back through `result` gives the order a node of its own, so what is
    // later queued behind this order comes after the mark. The log takes no simulated time, so a
    // chain of marks shares one start time.
    result = facade.push_after(after, facade.log(std::int32_t{0}, std::int32_t{0}, name));
  }
  std::string name;
};

// A unit of 0 gives an order without targets. The concrete type is returned rather than `order_t`
// so that a test can still change fields such as `sync_mode` before the order runs.
std::shared_ptr<mark_t> mark(const std::string& name, std::uint32_t unit, bool chain, bool sync) {
  auto order = std::make_shared<mark_t>(name);
  order->unit = unit;
  order->chain = chain;
  order->sync = sync;
  return order;
}

// Queues a second of the unit's actor work, then marks behind it.
struct work_t : act::toppable_t {
  work_t(presentation_rig_t& rig, double seconds) : rig(rig), seconds(seconds) {}
  void execute(handle_t& result, ostrel::Interface::interface_t& facade, handle_t& after) override {
    // `after` is ignored on purpose: the work goes straight onto the actor container and starts at
    // time 0, which lets the tests below reckon its end from its length alone.
    result = facade.actor_container()->push(rig.screen().bound_wait(unit, seconds));
  }
  presentation_rig_t& rig;
  double seconds;
};

class OrderRig : public ::testing::Test {
 protected:
  // The order is chained so that its wait is recorded under the unit, where later chained orders
  // find it, and unsynchronised so that it does not wait for anything itself.
  std::shared_ptr<work_t> work(std::uint32_t unit, double seconds) {
    auto order = std::make_shared<work_t>(rig, seconds);
    order->unit = unit;
    order->chain = true;
    order->sync = false;
    return order;
  }
  // The closing quote and bracket are part of the search text, so looking up "p3" cannot find the
  // line of "p3b".
  long start(const std::string& name) const { return rig.start_of("log(0,0,\"" + name + "\")"); }
  // A failed ASSERT in here leaves only this helper; the calling test carries on with its own
  // checks.
  void run(const std::vector<std::shared_ptr<act::order_t>>& orders) {
    act::run_orders_now(&rig.screen(), orders);
    ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  }

  presentation_rig_t rig;
};

TEST_F(OrderRig, ChainedOrdersOfAUnitStartWhenTheFirstEnds) {
  // The work ends at 500 ms, A is queued behind it and B behind A. As a log line takes no time, B
  // starts at 500 as well.
  run({work(7, 0.5), mark("A", 7, true, false), mark("B", 7, true, false)});
  EXPECT_EQ(start("A"), 500);
  EXPECT_EQ(start("B"), 500);
}

// A join fires on the step after the work it waits for has ended; the rig
// steps 10 ms.
TEST_F(OrderRig, SynchronisedOrdersWaitForTheirTargetsAndUnboundOnesStartAtOnce) {
  auto synced = mark("synced", 3, false, true);
  synced->sync_mode = 2;                         // the targets' work in the first container
  auto beside = mark("beside", 3, false, true);  // looks in the second
  // "free" has no targets and joins nothing, so it starts at 0. "beside" finds no work of unit 3
  // in the second container, yet its join still costs one step, hence 10. "synced" waits out the
  // 1000 ms of actor work and then one step, hence 1010.
  run({work(3, 1.0), synced, beside, mark("free", 0, false, true), mark("idle", 0, false, false)});
  EXPECT_EQ(start("free"), 0);
  EXPECT_EQ(start("beside"), 10);
  EXPECT_EQ(start("synced"), 1010);
  // Without sync and targets: behind everything queued in the first
  // container, which holds the synced order's release callback until 1010.
  EXPECT_EQ(start("idle"), 1020);
}

TEST_F(OrderRig, ASynchronisedOrderWithNothingQueuedStartsAsOneThatWaited) {
  // Unit 9 has no work anywhere, so the 10 ms are purely the one step that the join itself takes.
  run({mark("alone", 9, false, true)});
  EXPECT_EQ(start("alone"), 10);
}

TEST_F(OrderRig, TimingPointsFireOnTheSecondTimelineWithSharedNodes) {
  act::timing_t timing;
  // The pointers let a loop fill the seven named fields from the rig's table: point 3, for
  // instance, gets entry 2 of the table. Sub-orders may also name 0, the origin, and 8, which
  // follows point 7 by 1/30 s.
  double* points[] = {&timing.point1, &timing.point2, &timing.point3, &timing.point4,
                      &timing.point5, &timing.point6, &timing.point7};
  for (int i = 0; i < 7; ++i) *points[i] = presentation_rig_t::timing_points[i];
  struct log_at_t : act::timing_suborder_t<0> {
    log_at_t(std::int32_t point, std::string name) : timing_suborder_t<0>(point), name(std::move(name)) {}
    void fire(ostrel::Interface::interface_t& facade, const handle_t& at) override {
      facade.push_after(at, facade.log(std::int32_t{0}, std::int32_t{0}, name));
    }
    std::string name;
  };
  act::suborders_t suborders;
  suborders.push_back(std::make_unique<log_at_t>(0, "p0"));
  suborders.push_back(std::make_unique<log_at_t>(3, "p3"));
  suborders.push_back(std::make_unique<log_at_t>(3, "p3b"));
  suborders.push_back(std::make_unique<log_at_t>(8, "p8"));
  act::stage_t stage(&rig.screen(), nullptr, nullptr);
  act::run_suborders(suborders, rig.screen(), stage, timing);
  // Four sub-orders need only three nodes, because both orders at point 3 ask for the same time.
  EXPECT_EQ(stage.second.points.size(), 3u);  // 0, 1.7 and 3.1 + 1/30
  // A step is 3.33 ms here, which is why the first mark reads 3 and the later ones are allowed to
  // be 4 ms off.
  ASSERT_TRUE(rig.run_until_idle(1.0 / 300.0));
  EXPECT_EQ(start("p0"), 3);  // behind the origin's wait of 0, in the first step
  EXPECT_NEAR(start("p3"), 1700, 4);
  // Equal without a tolerance, since both marks hang on one shared node.
  EXPECT_EQ(start("p3"), start("p3b"));
  EXPECT_NEAR(start("p8"), 3133, 4);
}

TEST_F(OrderRig, MovesOfTwoUnitsStartTogetherAndARepeatedMoveWaits) {
  struct move_t : act::busiable_t {
    move_t(presentation_rig_t& rig, std::uint32_t unit, std::string name)
        : rig(rig), unit(unit), name(std::move(name)) {}
    void run(act::run_context_t& context) override {
      handle_t h = context.start_move(unit);
      h = context.facade->push_after(h, context.facade->log(std::int32_t{0}, std::int32_t{0}, name));
      // The wait is queued behind the log, so it runs from the logged start for 0.25 s, and it is
      // recorded as the unit's last node.
      context.last_node[unit] = context.facade->push_after(h, rig.screen().bound_wait(unit, 0.25));
    }
    presentation_rig_t& rig;
    std::uint32_t unit;
    std::string name;
  };
  run({std::make_shared<move_t>(rig, 1, "m1"), std::make_shared<move_t>(rig, 2, "m2"),
       std::make_shared<move_t>(rig, 1, "m1again")});
  EXPECT_EQ(start("m1"), start("m2"));
  // A lower bound rather than an exact time: the join of the repeated move may end a step after
  // the 250 ms of the first one.
  EXPECT_GE(start("m1again"), start("m1") + 250);
}

TEST_F(OrderRig, APendingCameraReturnPlaysAfterTheActorsWork) {
  {
    // The inner scope matters: the context queues the pending camera return when it is destroyed,
    // so it has to end before the rig runs.
    act::run_context_t context(&rig.screen());
    context.facade->actor_container()->push(rig.screen().bound_wait(4, 0.75));
    context.camera_pending = true;
  }
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  // The actor's work ends at 750 ms and the wait for it goes on one 10 ms step later.
  EXPECT_EQ(rig.start_of("make_unfocus_callback"), 760);
  EXPECT_EQ(rig.start_of("camera_to_cell"), 760);
}

TEST_F(OrderRig, AFreshContextAddsNothing) {
  { act::run_context_t context(&rig.screen()); }
  // A null entry in the list is skipped and leaves no trace line.
  act::run_orders_now(&rig.screen(), {nullptr});
  EXPECT_TRUE(rig.run_until_idle());
  EXPECT_TRUE(rig.trace.empty());
}

TEST_F(OrderRig, APausedStepHoldsTheClockAndABackgroundStepMovesIt) {
  rig.screen().container()->push(rig.screen().wait(0.5));
  // The paused quarter second does not count, so the 0.5 s wait needs both of the later steps to
  // finish. Quarters and halves are exact in binary, so the clock can be compared without a
  // tolerance.
  rig.step(0.25, false);
  EXPECT_EQ(rig.now(), 0.0);
  rig.step(0.25);
  EXPECT_FALSE(rig.idle());
  rig.step(0.25, true, false);
  EXPECT_EQ(rig.now(), 0.5);
  EXPECT_TRUE(rig.idle());
}

// Builds one mark behind `after`, notes that handle and returns the mark.
struct probe_t : act::toppable_t {
  explicit probe_t(std::string name) : name(std::move(name)) {}
  void execute(handle_t& result, ostrel::Interface::interface_t& facade, handle_t& after) override {
    seen_after = after;
    result = facade.push_after(after, facade.log(std::int32_t{0}, std::int32_t{0}, name));
  }
  std::string name;
  handle_t seen_after;
};

TEST_F(OrderRig, ChainedOrdersMergeTheirUnitAndRecordUnderEverySerial) {
  act::run_context_t context(&rig.screen());
  probe_t first("first");
  first.unit = 7;
  first.units = {3, 5};
  first.chain = true;
  first.run(context);
  // Running the order moves its single unit into the list behind 3 and 5 and clears the field. An
  // order that has run therefore no longer shows its unit in `unit`.
  EXPECT_EQ(first.unit, 0u);
  EXPECT_EQ(first.units, (std::vector<std::uint32_t>{3, 5, 7}));
  EXPECT_FALSE(first.first_run);
  // Checked first because two empty handles would compare equal as well.
  ASSERT_TRUE(context.last_node[5]);
  EXPECT_EQ(context.last_node[3], context.last_node[7]);

  // A second chained order of unit 5 starts exactly behind the first.
  probe_t second("second");
  second.unit = 5;
  second.chain = true;
  second.run(context);
  // Unit 3 is not a target of the second order, so its entry still names the first order's node
  // and can serve as the reference.
  EXPECT_EQ(second.seen_after, context.last_node[3]);
  EXPECT_NE(context.last_node[5], context.last_node[3]);  // the second is now unit 5's last
}

// Unit 9's free-running work lasts 0.5 s; the actors' work of unit 4,
// queued after the orders ran, 0.25 s.
TEST_F(OrderRig, SynchronisedOrdersWaitForFreeRunningWorkAndOthersStartBeside) {
  rig.screen().container()->push(rig.screen().bound_wait(9, 0.5));
  {
    act::run_context_t context(&rig.screen());
    probe_t synced("synced");  // default: sync behind unit 9's free-running work
    synced.unit = 9;
    synced.run(context);
    probe_t beside("beside");  // no targets, sync: at once in the second container
    beside.run(context);
    probe_t after_actors("after_actors");  // no targets, no sync: after the actors' work
    after_actors.sync = false;
    after_actors.run(context);
  }
  // Queued after the context has ended but before the first step, and still waited for:
  // "after_actors" starts at 250, not at 0. The wait thus looks at the container as the rig runs,
  // not as it stood when the order was built.
  rig.screen().actor_container()->push(rig.screen().bound_wait(4, 0.25));
  ASSERT_TRUE(rig.run_until_idle(0.25));
  // Joins and watches go on at the next pass, one step late.
  EXPECT_EQ(start("beside"), 0);
  EXPECT_EQ(start("after_actors"), 250);
  EXPECT_GE(start("synced"), 500);
  // The work ends at 500 ms and the join may take one further step of 250 ms, which gives the
  // upper bound.
  EXPECT_LE(start("synced"), 750);
  EXPECT_LT(start("after_actors"), start("synced"));
}

TEST_F(OrderRig, DiscardBuildsNothingWithoutObjectsAndWaitsItsDelay) {
  act::run_context_t context(&rig.screen());
  act::discard_t empty;
  empty.unit = 3;
  empty.chain = true;
  empty.run(context);
  // With no objects the order returns before it is marked as run or recorded, even though it is
  // chained, so an order behind it would not find a node for unit 3.
  EXPECT_TRUE(empty.first_run);
  EXPECT_TRUE(context.last_node.empty());

  auto object = std::make_shared<int>(1);
  std::weak_ptr<int> watched = object;
  // Moving the pointer in leaves the test with only the weak one, so `watched` tells whether the
  // order or its node still keeps the object alive.
  act::waited_discard_t waited({std::move(object)}, 0.5);
  waited.run(context);
  rig.step(0.25);
  EXPECT_FALSE(watched.expired());  // the order and the node still hold it
  ASSERT_TRUE(rig.run_until_idle(0.25));
  EXPECT_EQ(rig.lines("make_discard_callback"), (lines_t{"500 make_discard_callback(1)"}));
  // The node has run by now, and the order's own list is the last owner; clearing it must free the
  // object.
  waited.objects.clear();
  EXPECT_TRUE(watched.expired());
}

TEST_F(OrderRig, MovesStartTogetherAndActionsAfterMovesWaitAQuarterSecond) {
  ostrel::Interface::interface_t& facade = rig.screen();
  // The mark's handle is dropped, so these marks do not become the last node of a unit.
  auto mark_behind = [&](const handle_t& h, const std::string& name) {
    facade.push_after(h, facade.log(std::int32_t{0}, std::int32_t{0}, name));
  };
  {
    act::run_context_t context(&facade);
    // The mark sits behind the one-second wait, so "move1" gives the end of the move, not its
    // start.
    mark_behind(facade.push_after(context.start_move(1), rig.screen().bound_wait(1, 1.0)), "move1");
    mark_behind(facade.push_after(context.start_move(2), rig.screen().bound_wait(2, 1.0)), "move2");
    mark_behind(context.start_move(1), "again1");
    // An action after moves waits 0.25 s more; the next action does not.
    mark_behind(context.start_action(3, {}, 0, false), "action3");
    mark_behind(context.start_action(4, {}, 0, false), "action4");
  }
  ASSERT_TRUE(rig.run_until_idle(0.05));
  EXPECT_LT(start("action4"), start("action3"));
  // The step of 50 ms divides the quarter second evenly, so the difference comes out as exactly
  // 250.
  EXPECT_EQ(start("action3") - start("action4"), 250);
  EXPECT_EQ(start("move1"), start("move2"));
  // The repeated move's join ends on the containers' next pass.
  EXPECT_EQ(start("again1"), start("move1") + 50);
}

TEST_F(OrderRig, ContinuedActionsShareTheStartAndSkipTheBarrier) {
  act::run_context_t context(&rig.screen());
  auto barrier = std::make_shared<ostrel::driver::stopper_t>();
  context.barrier = barrier;
  // A start that had to join the barrier is itself a stopper node, so its type tells whether the
  // barrier was taken into account.
  auto joined_barrier = [](const handle_t& h) { return dynamic_cast<ostrel::driver::stopper_t*>(h.get()) != nullptr; };
  handle_t first = context.start_action(5, {6}, 11, false);
  EXPECT_TRUE(joined_barrier(first));
  // The same chain id continues at the first action's start, without the barrier.
  handle_t continued = context.start_action(5, {6}, 11, false);
  EXPECT_FALSE(joined_barrier(continued));
  EXPECT_EQ(continued, context.last_node[5]);
  // The id 0 differs from the running 11, so this counts as a new action and joins the barrier
  // again, although the units are the same.
  EXPECT_TRUE(joined_barrier(context.start_action(5, {6}, 0, false)));
}

TEST_F(OrderRig, APendingCameraAndAHoldArePlayedAfterTheActorsWork) {
  ostrel::Interface::interface_t& facade = rig.screen();
  facade.actor_container()
      ->push(rig.screen().bound_wait(1, 0.5))
      ->push(facade.log(std::int32_t{0}, std::int32_t{0}, std::string("actor done")));
  {
    act::run_context_t context(&rig.screen());
    context.camera_pending = true;
    context.camera_area = {2, 3, 4, 5};
    context.camera_param = 1;
    context.hold(nullptr, 1, std::make_shared<ostrel::Interface::warp_t>());
    EXPECT_TRUE(context.hold_placed);
  }
  ASSERT_TRUE(rig.run_until_idle(0.25));
  lines_t ops;
  // Cuts off the time in front of the first space, as only the order of the commands is compared
  // here.
  for (const std::string& line : rig.trace) ops.push_back(line.substr(line.find(' ') + 1));
  // The hold starts while the actor is still working; the two camera commands come only after
  // "actor done". The four area numbers arrive as two cells, (2,3) and (4,5).
  EXPECT_EQ(ops, (lines_t{"wait(0.5)", "hold(0x00000001,ref,ref)", "log(0,0,\"actor done\")",
                          "make_unfocus_callback()", "camera_to_cell((2,3),(4,5),1,nan)", "callback(ref)"}));
  EXPECT_EQ(start("actor done"), 500);
}

// A small action: its actor works for a second from its start, and its
// sub-orders fire on the second timeline at their timing points.
struct small_action_t : act::busiable_t {
  explicit small_action_t(presentation_rig_t& rig) : rig(rig) {}
  void run(act::run_context_t& context) override {
    ostrel::Interface::interface_t& facade = *context.facade;
    handle_t start = context.start_action(1, {2}, 0, false);
    facade.push_after(start, rig.screen().bound_wait(1, 1.0))
        ->push(facade.log(std::int32_t{0}, std::int32_t{0}, std::string("motion end")));
    act::stage_t stage(&facade, start, act::timeline_t::callback_at(facade, start));
    // The sub-orders have to be placed before `wait_until` moves the timelines on; placed after
    // it, each would fire 0.75 s later.
    act::run_suborders(suborders, facade, stage, timing);
    stage.wait_until(0.75);
    // Time 0 now lies 0.75 s behind the old origin, so this mark comes after point 8 at 0.533 s
    // and ahead of "motion end" at 1 s.
    facade.push_after(stage.second.at(0.0), facade.log(std::int32_t{0}, std::int32_t{0}, std::string("after pause")));
  }
  presentation_rig_t& rig;
  act::timing_t timing;
  act::suborders_t suborders;
};

struct log_at_t : act::timing_suborder_t<0> {
  log_at_t(std::int32_t point, std::string name) : timing_suborder_t<0>(point), name(std::move(name)) {}
  void fire(ostrel::Interface::interface_t& facade, const handle_t& at) override {
    facade.push_after(at, facade.log(std::int32_t{0}, std::int32_t{0}, name));
  }
  std::string name;
};

TEST_F(OrderRig, SubordersOfAnActionFireAtTheirPointsOnTheSecondTimeline) {
  auto action = std::make_shared<small_action_t>(rig);
  // With point 7 at 0.5, point 8 falls at 0.5 + 1/30, about 0.533 s.
  action->timing.point2 = 0.25;
  action->timing.point7 = 0.5;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watched = held;
  // The list is deliberately out of time order (8, 2, 2, 0), so the expected sequence can only
  // come from the timing points.
  action->suborders.push_back(std::make_unique<log_at_t>(8, "point8"));
  action->suborders.push_back(std::make_unique<act::discard_object_t>(2, std::move(held)));
  action->suborders.push_back(std::make_unique<log_at_t>(2, "point2"));
  action->suborders.push_back(std::make_unique<log_at_t>(0, "point0"));
  act::run_orders_now(&rig.screen(), {action, nullptr});
  act::stage_t probe(&rig.screen(), nullptr, nullptr);
  EXPECT_EQ(probe.second.at(1.0), probe.second.at(1.0));  // one node per distinct time

  EXPECT_FALSE(watched.expired());
  ASSERT_TRUE(rig.run_until_idle(1.0 / 120.0));
  // The action is still alive here, so the sub-order must have given up its hold on the object
  // rather than keeping it until it is destroyed itself.
  EXPECT_TRUE(watched.expired());
  lines_t order;
  for (const std::string& line : rig.trace) {
    // Keeps the text from the first quote on, so the expected entries end in a quote and a
    // bracket.
    if (line.find("log(") != std::string::npos) order.push_back(line.substr(line.find('"')));
  }
  EXPECT_EQ(order, (lines_t{"\"point0\")", "\"point2\")", "\"point8\")", "\"after pause\")", "\"motion end\")"}));
  // Measured from the second timeline's origin, to within a step.
  const long origin = start("point0");
  // One step is 8.33 ms, so 9 allows for a single step of delay.
  EXPECT_NEAR(start("point2") - origin, 250, 9);
  EXPECT_NEAR(start("point8") - origin, 533, 9);
  EXPECT_NEAR(start("after pause") - origin, 750, 9);
}

TEST_F(OrderRig, TurnEndResetsTheMoveStreakOnlyWhenAsked) {
  act::run_context_t context(&rig.screen());
  // The streak is a namespace variable that outlives a single test, so it is set here instead of
  // relying on its starting value.
  act::move_streak = 1;
  act::turnend_t keep;
  keep.run(context);
  EXPECT_EQ(act::move_streak, 1);
  act::turnend_t reset;
  reset.reset_streak = true;
  reset.run(context);
  EXPECT_EQ(act::move_streak, 0);
}

TEST_F(OrderRig, LogLinesWaitTheirDelayAndNeverHoldBackTheUnit) {
  rig.screen().container()->push(rig.screen().bound_wait(2, 0.5));
  act::run_context_t context(&rig.screen());
  auto suppress = std::make_shared<bool>(false);
  act::log_t line;
  line.unit = 2;
  line.chain = true;
  line.group = 9;
  line.text = ostrel::basic_string_t("Struck.");
  line.delay = 0.25;
  line.run(context);
  act::log_t hidden;  // waits for unit 2 as well, so the flag is set by then
  hidden.unit = 2;
  hidden.text = ostrel::basic_string_t("Hidden.");
  // The flag is shared and still false when the order runs. Setting it afterwards hides the line
  // all the same, because it is read when the line is due.
  hidden.suppress = suppress;
  hidden.run(context);
  *suppress = true;
  probe_t next("next of unit 2");
  next.unit = 2;
  next.chain = true;
  next.run(context);
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  // The line comes a quarter second after the unit's work, beside the next
  // order; the suppressed line never shows.
  EXPECT_TRUE(rig.lines("show_log(0,\"Hidden.\"").empty());
  ASSERT_EQ(rig.lines("show_log(9,\"Struck.\",none)").size(), 1u);
  EXPECT_GE(start("next of unit 2"), 500);
  // The next order starts when the unit's work ends and the line a further 0.25 s on, which shows
  // that the delay is not part of the unit's chain.
  EXPECT_NEAR(rig.start_of("show_log(9") - start("next of unit 2"), 250, 10);
}

TEST_F(OrderRig, ATimelineKeepsOneMarkPerTimeWithOneNaNMarkAndBothZerosTogether) {
  act::timeline_t line(&rig.screen(), rig.screen().container()->push(rig.screen().wait(0.0)));
  const double nan_a = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(line.at(0.5), line.at(0.5));
  EXPECT_NE(line.at(0.5), line.at(0.5000001));
  // NaN never equals itself, so a plain comparison of times would add a new mark on each request;
  // the sign must not matter either.
  EXPECT_EQ(line.at(nan_a), line.at(-nan_a));
  EXPECT_EQ(line.at(-0.0), line.at(0.0));
  // The four are 0.5, 0.5000001, NaN and zero.
  EXPECT_EQ(line.points.size(), 4u);
}

TEST_F(OrderRig, WaitUntilRebasesATimelineSoLaterMarksCountFromThere) {
  ostrel::Interface::interface_t& facade = rig.screen();
  act::timeline_t line(&facade, facade.container()->push(facade.wait(0.0)));
  handle_t first = line.at(0.5);
  line.wait_until(0.5);
  // Counted from the new origin this is 0.5 + 0.5 = 1.0 s after the old one, so it must be a new
  // node and not the one already made for 0.5.
  handle_t second = line.at(0.5);
  EXPECT_NE(first, second);
  first->push(facade.log(std::int32_t{0}, std::int32_t{0}, std::string("first")));
  second->push(facade.log(std::int32_t{0}, std::int32_t{0}, std::string("second")));
  // To within the step the rebasing wait starts in.
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  EXPECT_NEAR(start("second") - start("first"), 500, 10);
}

}  // namespace
