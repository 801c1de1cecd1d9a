/*
 * Drives small chains of logging nodes through a driver and checks when each node starts, finishes
 * and dies. The fixture's driver is registered with a set of advancers, and one pass over that set
 * stands for a step of the program. Nodes finish either when a test calls drive_and_release on
 * them or, for dummies and joins, during a pass. Ownership is part of what is tested: weak
 * pointers watch which nodes survive once the local shared pointers are dropped, so where a test
 * resets a pointer matters as much as what it calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/driver/driver.h"

namespace {

namespace drv = ostrel::driver;

struct log_t {
  std::vector<std::string> lines;
};

// Holds the log by reference, so start and finish may write only while the fixture's log exists. A
// node that is merely destroyed logs no finish, which matters because the fixture's log is
// destroyed before its driver.
struct cmd : drv::node_t {
  cmd(log_t& log, std::string name) : log(log), name(std::move(name)) {}
  void on_start() override { log.lines.push_back("start " + name); }
  void on_finish() override { log.lines.push_back("finish " + name); }
  log_t& log;
  std::string name;
};

struct driver_fixture : ::testing::Test {
  ostrel::advancer::container_t advancers;
  std::shared_ptr<drv::container_t> driver = drv::make_driver(advancers, -2147483646);
  log_t log;
  std::shared_ptr<cmd> make(const char* name) { return std::make_shared<cmd>(log, name); }
  // A default input state is enough here: what counts is that the driver gets its turn through the
  // advancers.
  void pass() {
    ostrel::inputter::state_t state;
    advancers.advance_all(state);
  }
};

TEST_F(driver_fixture, SuccessorStartsAfterItsPredecessorFinishes) {
  auto a = make("A");
  driver->push(a);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start A"}));
  auto b = make("B");
  a->push(b);
  a->drive_and_release();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start A", "finish A", "start B"}));
  auto c = make("C");
  a->push(c);  // onto a finished node: starts at once in its driver
  EXPECT_TRUE(c->started());
}

TEST_F(driver_fixture, SuccessorsStartInTheOrderTheyWerePushed) {
  auto a = make("A");
  driver->push(a);
  for (const char* name : {"B", "C", "D"}) a->push(make(name));
  ASSERT_EQ(a->successors().size(), 3u);
  a->drive_and_release();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start A", "finish A", "start B", "start C", "start D"}));
  EXPECT_TRUE(a->successors().empty());
  // An unstarted node's successors, and theirs, die with it.
  auto e = make("E");
  // The pushes return shared pointers that are turned into weak ones at once, so E is the only
  // owner of F and G, and F the only owner of H.
  std::weak_ptr<drv::node_t> f = e->push(make("F")), g = e->push(make("G"));
  std::weak_ptr<drv::node_t> h = f.lock()->push(make("H"));
  e.reset();
  EXPECT_TRUE(f.expired() && g.expired() && h.expired());
}

TEST_F(driver_fixture, DummyEndsOnTheNextPassAndIdleIsNotifiedOnce) {
  int idle_calls = 0;
  driver->on_idle = [&] { ++idle_calls; };
  // A null node is replaced by a dummy, which starts but needs a pass before it counts as
  // finished.
  auto dummy = driver->push(std::shared_ptr<drv::node_t>());
  ASSERT_NE(dynamic_cast<drv::dummy_t*>(dummy.get()), nullptr);
  EXPECT_FALSE(dummy->finished());
  pass();
  EXPECT_TRUE(dummy->finished());
  EXPECT_TRUE(driver->is_idle());
  EXPECT_EQ(idle_calls, 1);
  pass();
  EXPECT_EQ(idle_calls, 1);
  EXPECT_FALSE(driver->drive_now(0.5));
}

TEST_F(driver_fixture, JoinOnDriverWaitsForEveryLeafToBeReleased) {
  auto empty_join = driver->push();
  EXPECT_NE(dynamic_cast<drv::dummy_t*>(empty_join.get()), nullptr);
  EXPECT_TRUE(empty_join->started());
  // Ends the dummy first, so the join below finds just the two open chains, ending in B and D.
  pass();

  auto a = make("A");
  auto c = make("C");
  driver->push(a);
  driver->push(c);
  auto b = a->push(make("B"));
  auto d = c->push(make("D"));
  auto join = driver->push();
  auto* stopper = dynamic_cast<drv::stopper_t*>(join.get());
  ASSERT_NE(stopper, nullptr);
  EXPECT_EQ(stopper->watched.size(), 2u);

  a->drive_and_release();
  b->drive_and_release();  // the join starts but B is still held here
  EXPECT_TRUE(join->started());
  pass();
  EXPECT_FALSE(join->finished());
  // The stopper keeps weak pointers, so a finished leaf still counts while anyone owns it; the
  // same goes for d below.
  b.reset();
  c->drive_and_release();
  d->drive_and_release();
  d.reset();
  pass();
  EXPECT_TRUE(join->finished());
}

TEST_F(driver_fixture, PushAfterFollowsMatchesDownToLeaves) {
  auto a = make("A");
  driver->push(a);
  auto b = a->push(make("B"));
  // The predicate picks A, but A already has B behind it, so the new node waits for B.
  auto matching_a = driver->push_after([&](const drv::node_t& n) { return &n == a.get(); });
  auto* stopper = dynamic_cast<drv::stopper_t*>(matching_a.get());
  ASSERT_NE(stopper, nullptr);
  ASSERT_EQ(stopper->watched.size(), 1u);
  EXPECT_EQ(stopper->watched[0].lock(), b);

  auto none = a->push_after([](const drv::node_t&) { return false; });
  EXPECT_NE(dynamic_cast<drv::dummy_t*>(none.get()), nullptr);
  EXPECT_EQ(a->successors().back(), none);
}

TEST_F(driver_fixture, UnstartedNodeDroppedByItsOwnerNeverStartsItsSuccessors) {
  auto a = make("A");
  std::weak_ptr<cmd> b = std::static_pointer_cast<cmd>(a->push(make("B")));
  a.reset();
  EXPECT_TRUE(b.expired());
  EXPECT_TRUE(log.lines.empty());  // only the base's empty on_finish ran
}

TEST_F(driver_fixture, DestroyingTheDriverReleasesRunningNodes) {
  std::weak_ptr<cmd> a;
  std::weak_ptr<drv::node_t> b;
  {
    // The inner block drops the local pointer, leaving the driver as the owner of A and A as the
    // owner of B.
    auto node = make("A");
    a = node;
    driver->push(node);
    b = node->push(make("B"));
  }
  EXPECT_FALSE(a.expired());
  driver.reset();
  EXPECT_TRUE(a.expired());
  EXPECT_TRUE(b.expired());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start A"}));
}

// A node whose finish takes its driver's last owner with it starts none of
// its successors: they would run in a driver that nobody drives.
TEST_F(driver_fixture, FinishThatEndsTheDriverStartsNoSuccessor) {
  struct ending_t : cmd {
    ending_t(log_t& log, std::shared_ptr<drv::container_t>& driver) : cmd(log, "A"), driver(driver) {}
    void on_finish() override {
      cmd::on_finish();
      driver.reset();
    }
    // Refers to the fixture's own pointer, so the reset in on_finish gives up the last owner while
    // drive_and_release is still running. The test's local pointer keeps the node itself alive
    // through that.
    std::shared_ptr<drv::container_t>& driver;
  };
  auto a = std::make_shared<ending_t>(log, driver);
  driver->push(a);
  std::weak_ptr<drv::node_t> b = a->push(make("B"));
  a->drive_and_release();
  EXPECT_EQ(driver, nullptr);
  ASSERT_FALSE(b.expired());  // still the finished node's successor
  EXPECT_FALSE(b.lock()->started());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start A", "finish A"}));
}

}  // namespace
