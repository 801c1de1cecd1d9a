// The order model and the run context on the battle screen, with the time
// every node starts at (milliseconds in the rig's trace).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
    result = facade.push_after(after, facade.log(std::int32_t{0}, std::int32_t{0}, name));
  }
  std::string name;
};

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
    result = facade.actor_container()->push(rig.screen().bound_wait(unit, seconds));
  }
  presentation_rig_t& rig;
  double seconds;
};

class OrderRig : public ::testing::Test {
 protected:
  std::shared_ptr<work_t> work(std::uint32_t unit, double seconds) {
    auto order = std::make_shared<work_t>(rig, seconds);
    order->unit = unit;
    order->chain = true;
    order->sync = false;
    return order;
  }
  long start(const std::string& name) const { return rig.start_of("log(0,0,\"" + name + "\")"); }
  void run(const std::vector<std::shared_ptr<act::order_t>>& orders) {
    act::run_orders_now(&rig.screen(), orders);
    ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  }

  presentation_rig_t rig;
};

TEST_F(OrderRig, ChainedOrdersOfAUnitStartWhenTheFirstEnds) {
  run({work(7, 0.5), mark("A", 7, true, false), mark("B", 7, true, false)});
  EXPECT_EQ(start("A"), 500);
  EXPECT_EQ(start("B"), 500);
}

// A join fires on the step after the work it waits for has ended; the rig
// steps 10 ms.
TEST_F(OrderRig, SynchronisedOrdersWaitForTheirTargetsAndUnboundOnesStartAtOnce) {
  auto synced = mark("synced", 3, false, true);
  synced->sync_mode = 2;  // the targets' work in the first container
  auto beside = mark("beside", 3, false, true);  // looks in the second
  run({work(3, 1.0), synced, beside, mark("free", 0, false, true), mark("idle", 0, false, false)});
  EXPECT_EQ(start("free"), 0);
  EXPECT_EQ(start("beside"), 10);
  EXPECT_EQ(start("synced"), 1010);
  // Without sync and targets: behind everything queued in the first
  // container, which holds the synced order's release callback until 1010.
  EXPECT_EQ(start("idle"), 1020);
}

TEST_F(OrderRig, ASynchronisedOrderWithNothingQueuedStartsAsOneThatWaited) {
  run({mark("alone", 9, false, true)});
  EXPECT_EQ(start("alone"), 10);
}

TEST_F(OrderRig, TimingPointsFireOnTheSecondTimelineWithSharedNodes) {
  act::timing_t timing;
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
  EXPECT_EQ(stage.second.points.size(), 3u);  // 0, 1.7 and 3.1 + 1/30
  ASSERT_TRUE(rig.run_until_idle(1.0 / 300.0));
  EXPECT_EQ(start("p0"), 3);  // behind the origin's wait of 0, in the first step
  EXPECT_NEAR(start("p3"), 1700, 4);
  EXPECT_EQ(start("p3"), start("p3b"));
  EXPECT_NEAR(start("p8"), 3133, 4);
}

TEST_F(OrderRig, MovesOfTwoUnitsStartTogetherAndARepeatedMoveWaits) {
  struct move_t : act::busiable_t {
    move_t(presentation_rig_t& rig, std::uint32_t unit, std::string name) : rig(rig), unit(unit), name(std::move(name)) {}
    void run(act::run_context_t& context) override {
      handle_t h = context.start_move(unit);
      h = context.facade->push_after(h, context.facade->log(std::int32_t{0}, std::int32_t{0}, name));
      context.last_node[unit] = context.facade->push_after(h, rig.screen().bound_wait(unit, 0.25));
    }
    presentation_rig_t& rig;
    std::uint32_t unit;
    std::string name;
  };
  run({std::make_shared<move_t>(rig, 1, "m1"), std::make_shared<move_t>(rig, 2, "m2"),
       std::make_shared<move_t>(rig, 1, "m1again")});
  EXPECT_EQ(start("m1"), start("m2"));
  EXPECT_GE(start("m1again"), start("m1") + 250);
}

TEST_F(OrderRig, APendingCameraReturnPlaysAfterTheActorsWork) {
  {
    act::run_context_t context(&rig.screen());
    context.facade->actor_container()->push(rig.screen().bound_wait(4, 0.75));
    context.camera_pending = true;
  }
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  EXPECT_EQ(rig.start_of("make_unfocus_callback"), 760);
  EXPECT_EQ(rig.start_of("camera_to_cell"), 760);
}

TEST_F(OrderRig, AFreshContextAddsNothing) {
  { act::run_context_t context(&rig.screen()); }
  act::run_orders_now(&rig.screen(), {nullptr});
  EXPECT_TRUE(rig.run_until_idle());
  EXPECT_TRUE(rig.trace.empty());
}

TEST_F(OrderRig, APausedStepHoldsTheClockAndABackgroundStepMovesIt) {
  rig.screen().container()->push(rig.screen().wait(0.5));
  rig.step(0.25, false);
  EXPECT_EQ(rig.now(), 0.0);
  rig.step(0.25);
  EXPECT_FALSE(rig.idle());
  rig.step(0.25, true, false);
  EXPECT_EQ(rig.now(), 0.5);
  EXPECT_TRUE(rig.idle());
}

}  // namespace
