#include "battle/act/order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/log_order.h"
#include "battle/act/run_context.h"
#include "tests/support/facade_double.h"

namespace {

namespace act = ostrel::battle::act;
using act::handle_t;
using lines_t = std::vector<std::string>;

struct act_fixture : ::testing::Test {
  ostrel::test::facade_double_t facade;

  // A callback that journals its name with the simulated time it ran at.
  handle_t mark(const std::string& name) {
    return facade.callback([this, name] {
      char at[32];
      std::snprintf(at, sizeof at, "@%g", facade.now());
      facade.journal.push_back(name + at);
    });
  }
  // A second of work of the unit's actor.
  handle_t busy(std::uint32_t unit, double seconds = 1.0) { return facade.bound_wait(unit, seconds); }
  // The marks in the order they ran, and the time each ran at.
  lines_t marks() const {
    lines_t out;
    for (const std::string& line : facade.journal) {
      if (line.find('@') != std::string::npos) out.push_back(line.substr(0, line.find('@')));
    }
    return out;
  }
  double time_of(const std::string& name) const {
    for (const std::string& line : facade.journal) {
      if (line.rfind(name + "@", 0) == 0) return std::stod(line.substr(name.size() + 1));
    }
    return -1.0;
  }
};

// Builds one mark behind `after` and returns it.
struct probe_t : act::toppable_t {
  probe_t(act_fixture& fixture, std::string name) : fixture(fixture), name(std::move(name)) {}
  void execute(handle_t& result, ostrel::Interface::interface_t& facade, handle_t& after) override {
    seen_after = after;
    result = facade.push_after(after, fixture.mark(name));
  }
  act_fixture& fixture;
  std::string name;
  handle_t seen_after;
};

TEST_F(act_fixture, ChainedOrdersMergeTheirUnitAndRecordUnderEverySerial) {
  act::run_context_t context(&facade);
  probe_t first(*this, "first");
  first.unit = 7;
  first.units = {3, 5};
  first.chain = true;
  first.run(context);
  EXPECT_EQ(first.unit, 0u);
  EXPECT_EQ(first.units, (std::vector<std::uint32_t>{3, 5, 7}));
  EXPECT_FALSE(first.first_run);
  ASSERT_TRUE(context.last_node[5]);
  EXPECT_EQ(context.last_node[3], context.last_node[7]);

  // A second chained order of unit 5 starts exactly behind the first.
  probe_t second(*this, "second");
  second.unit = 5;
  second.chain = true;
  second.run(context);
  EXPECT_EQ(second.seen_after, context.last_node[3]);
  EXPECT_NE(context.last_node[5], context.last_node[3]);  // the second is now unit 5's last
}

TEST_F(act_fixture, SynchronisedOrdersWaitForTheirTargetsAndOthersStartBeside) {
  facade.container()->push(busy(9, 0.5));
  {
    act::run_context_t context(&facade);
    probe_t synced(*this, "synced");  // default: sync behind unit 9's free-running work
    synced.unit = 9;
    synced.run(context);
    probe_t beside(*this, "beside");  // no targets, sync: at once in the second container
    beside.run(context);
    probe_t after_actors(*this, "after_actors");  // no targets, no sync: after the actors' work
    after_actors.sync = false;
    after_actors.run(context);
  }
  facade.actor_container()->push(busy(4, 0.25));
  facade.run(0.25);
  // Joins and watches go on at the next driver pass, one frame late.
  EXPECT_EQ(marks(), (lines_t{"beside", "after_actors", "synced"}));
  EXPECT_EQ(time_of("beside"), 0.0);
  EXPECT_GE(time_of("synced"), 0.5);
  EXPECT_LE(time_of("synced"), 0.75);
}

TEST_F(act_fixture, DiscardBuildsNothingWithoutObjectsAndWaitsItsDelay) {
  act::run_context_t context(&facade);
  act::discard_t empty;
  empty.unit = 3;
  empty.chain = true;
  empty.run(context);
  EXPECT_TRUE(empty.first_run);
  EXPECT_TRUE(context.last_node.empty());

  auto object = std::make_shared<int>(1);
  std::weak_ptr<int> watched = object;
  act::waited_discard_t waited({std::move(object)}, 0.5);
  waited.run(context);
  facade.run(0.25, 1);
  EXPECT_FALSE(watched.expired());  // the order and the node still hold it
  facade.run(0.25);
  EXPECT_EQ(facade.journal.back(), "make_discard_callback(1)");
  waited.objects.clear();
  EXPECT_TRUE(watched.expired());
}

TEST_F(act_fixture, MovesOfDistinctUnitsStartTogetherAndARepeatedMoveWaits) {
  {
    act::run_context_t context(&facade);
    facade.push_after(context.start_move(1), busy(1))->push(mark("move1"));
    facade.push_after(context.start_move(2), busy(2))->push(mark("move2"));
    facade.push_after(context.start_move(1), mark("again1"));
    // An action after moves waits 0.25 s more; the next action does not.
    facade.push_after(context.start_action(3, {}, 0, false), mark("action3"));
    facade.push_after(context.start_action(4, {}, 0, false), mark("action4"));
  }
  facade.run(0.05);
  EXPECT_EQ(marks(), (lines_t{"action4", "action3", "move1", "move2", "again1"}));
  EXPECT_NEAR(time_of("action3") - time_of("action4"), 0.25, 1e-9);
  EXPECT_EQ(time_of("move1"), time_of("move2"));
  // The repeated move's join ends on the containers' next pass.
  EXPECT_NEAR(time_of("again1"), time_of("move1") + 0.05, 1e-9);
}

TEST_F(act_fixture, ContinuedActionsShareTheStartAndSkipTheBarrier) {
  act::run_context_t context(&facade);
  auto barrier = std::make_shared<ostrel::driver::stopper_t>();
  context.barrier = barrier;
  auto joined_barrier = [](const handle_t& h) { return dynamic_cast<ostrel::driver::stopper_t*>(h.get()) != nullptr; };
  handle_t first = context.start_action(5, {6}, 11, false);
  EXPECT_TRUE(joined_barrier(first));
  // The same chain id continues at the first action's start, without the barrier.
  handle_t continued = context.start_action(5, {6}, 11, false);
  EXPECT_FALSE(joined_barrier(continued));
  EXPECT_EQ(continued, context.last_node[5]);
  EXPECT_TRUE(joined_barrier(context.start_action(5, {6}, 0, false)));
}

TEST_F(act_fixture, AFreshContextAddsNothingAndAPendingCameraPlaysAfterTheActors) {
  { act::run_context_t context(&facade); }
  EXPECT_TRUE(facade.idle());
  EXPECT_TRUE(facade.journal.empty());

  facade.actor_container()->push(busy(1, 0.5))->push(mark("actor done"));
  {
    act::run_context_t context(&facade);
    context.camera_pending = true;
    context.camera_area = {2, 3, 4, 5};
    context.camera_param = 1;
    context.hold(nullptr, 1, facade.container()->push(facade.wait(0.0)));
    EXPECT_TRUE(context.hold_placed);
  }
  facade.run(0.25);
  EXPECT_EQ(facade.journal, (lines_t{"wait(0.5)", "wait(0)", "hold(0x00000001,ref,ref)", "callback(fn)",
                                     "actor done@0.5", "make_unfocus_callback()", "camera_to_cell((2,3),(4,5),1,nan)", "callback(ref)"}));
}

// Journals its name when its timing point's node fires.
struct note_at_t : act::timing_suborder_t<0> {
  note_at_t(act_fixture& fixture, std::int32_t point, std::string name)
      : timing_suborder_t<0>(point), fixture(fixture), name(std::move(name)) {}
  void fire(ostrel::Interface::interface_t& facade, const handle_t& at) override {
    facade.push_after(at, fixture.mark(name));
  }
  act_fixture& fixture;
  std::string name;
};

// A small action: its actor works for a second from its start, and its
// sub-orders fire on the second timeline at their timing points.
struct small_action_t : act::busiable_t {
  explicit small_action_t(act_fixture& fixture) : fixture(fixture) {}
  void run(act::run_context_t& context) override {
    ostrel::Interface::interface_t& facade = *context.facade;
    handle_t start = context.start_action(1, {2}, 0, false);
    facade.push_after(start, fixture.busy(1))->push(fixture.mark("motion end"));
    act::stage_t stage(&facade, start, act::timeline_t::callback_at(facade, start));
    act::run_suborders(suborders, facade, stage, timing);
    stage.wait_until(0.75);
    facade.push_after(stage.second.at(0.0), fixture.mark("after pause"));
  }
  act_fixture& fixture;
  act::timing_t timing;
  act::suborders_t suborders;
};

TEST_F(act_fixture, SubordersFireAtTheirTimingPointsOnTheSecondTimeline) {
  auto action = std::make_shared<small_action_t>(*this);
  action->timing.point2 = 0.25;
  action->timing.point7 = 0.5;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watched = held;
  action->suborders.push_back(std::make_unique<note_at_t>(*this, 8, "point8"));
  action->suborders.push_back(std::make_unique<act::discard_object_t>(2, std::move(held)));
  action->suborders.push_back(std::make_unique<note_at_t>(*this, 2, "point2"));
  action->suborders.push_back(std::make_unique<note_at_t>(*this, 0, "point0"));
  act::run_orders_now(&facade, {action, nullptr});
  act::stage_t probe(&facade, nullptr, nullptr);
  EXPECT_EQ(probe.second.at(1.0), probe.second.at(1.0));  // one node per distinct time

  EXPECT_FALSE(watched.expired());
  facade.run(1.0 / 120.0);
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(marks(), (lines_t{"point0", "point2", "point8", "after pause", "motion end"}));
  // Measured from the second timeline's origin, to within a frame (and the
  // rounding of the steps' sum).
  const double origin = time_of("point0");
  const double frame = 1.0 / 120.0 + 1e-6;
  EXPECT_NEAR(time_of("point2") - origin, 0.25, frame);
  EXPECT_NEAR(time_of("point8") - origin, 0.5 + 1.0 / 30.0, frame);
  EXPECT_NEAR(time_of("after pause") - origin, 0.75, frame);
}

TEST_F(act_fixture, TurnEndResetsTheMoveStreakOnlyWhenAsked) {
  act::run_context_t context(&facade);
  act::move_streak = 1;
  act::turnend_t keep;
  keep.run(context);
  EXPECT_EQ(act::move_streak, 1);
  act::turnend_t reset;
  reset.reset_streak = true;
  reset.run(context);
  EXPECT_EQ(act::move_streak, 0);
}

}  // namespace

namespace {

TEST_F(act_fixture, LogLinesWaitTheirDelayAndNeverHoldBackTheUnit) {
  facade.container()->push(busy(2, 0.5));
  act::run_context_t context(&facade);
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
  hidden.suppress = suppress;
  hidden.run(context);
  *suppress = true;
  probe_t next(*this, "next of unit 2");
  next.unit = 2;
  next.chain = true;
  next.run(context);
  facade.run(0.25);
  EXPECT_EQ(marks(), (lines_t{"next of unit 2"}));
  // The line comes a quarter second after the unit's work, beside the next order.
  const auto at = std::find(facade.journal.begin(), facade.journal.end(), "show_log(9,\"Struck.\",none)");
  ASSERT_NE(at, facade.journal.end());
  EXPECT_EQ(std::count(facade.journal.begin(), facade.journal.end(), "show_log(0,\"Hidden.\",none)"), 0);
  EXPECT_TRUE(facade.idle());
  EXPECT_GT(at - facade.journal.begin(), std::find(facade.journal.begin(), facade.journal.end(), "wait(0.25)") -
                                             facade.journal.begin());
}

}  // namespace
