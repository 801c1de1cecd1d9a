/*
 * Drives two implementations of the command interface without a real screen. The first writes
 * commands to a text journal as they run, on a clock that moves only when a test calls advance or
 * run. Its tests queue nodes on a container or behind another node, move that clock, then compare
 * the journal, the handles and any shared state. The second finishes its commands before the push
 * returns, so its tests read the results straight away. Handles tell when a node is done, and the
 * order of journal lines shows what waited for what.
 */
#include "tests/support/facade_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "interface/neutral_facade.h"

namespace {

using lines_t = std::vector<std::string>;
using ostrel::Interface::handle_t;

TEST(FacadeDouble, ChainsRunInOrderAndWaitsFollowTheSimulatedClock) {
  ostrel::test::facade_double_t facade;
  // The returned handle stands for the last command of the chain, so it stays unfinished until the
  // log has run.
  handle_t end = facade.push_chain(nullptr, {facade.se("ef098"), facade.wait(0.5), facade.log(7, "done")});
  facade.actor_container()->push(facade.with_actor(0x20000001u, 3, false, true));
  // No time has passed yet. A push runs nodes as far as they can go, so the sound and the start of
  // the wait are noted, the log is held, and the other container is not held up.
  EXPECT_EQ(facade.journal, (lines_t{"se(\"ef098\",1)", "wait(0.5)", "with_actor(0x20000001,3,false,true)"}));

  facade.advance(0.25);
  EXPECT_EQ(facade.journal.size(), 3u);
  EXPECT_FALSE(end->finished());
  facade.advance(0.25);
  EXPECT_EQ(facade.journal.back(), "log(7,\"done\")");
  EXPECT_TRUE(end->finished());
  EXPECT_TRUE(facade.idle());
}

TEST(FacadeDouble, PushAfterQueuesBehindARunningNodeAndWatchEndsWithIt) {
  ostrel::test::facade_double_t facade;
  handle_t first = facade.container()->push(facade.wait(1.0));
  // Queued behind the wait, so its journal line comes after both watches although it was pushed
  // before them.
  handle_t second = facade.push_after(first, facade.make_focus_callback(0x20000002u));
  // A watch on another container waits for the chain's node, a watch on a
  // token for the token.
  auto token = std::make_shared<int>(0);
  facade.actor_container()->push(facade.watch(first))->push(facade.log(1, "after first"));
  facade.actor_container()->push(facade.watch(std::weak_ptr<void>(token)))->push(facade.callback([&] {
    facade.journal.push_back("token gone");
  }));
  // Three frames reach 0.75, short of the 1.0 wait; the next advance reaches 1.0 and the frame
  // after the reset 1.25.
  facade.run(0.25, 3);
  EXPECT_FALSE(second->finished());
  facade.advance(0.25);
  EXPECT_TRUE(second->finished());
  token.reset();
  facade.run(0.25);
  EXPECT_EQ(facade.journal, (lines_t{"wait(1)", "watch(ref)", "watch(live)", "make_focus_callback(0x20000002)",
                                     "log(1,\"after first\")", "callback(fn)", "token gone"}));
  EXPECT_EQ(facade.now(), 1.25);
}

TEST(FacadeDouble, ShowLogHonoursTheSuppressFlagAsItRuns) {
  ostrel::test::facade_double_t facade;
  auto suppress = std::make_shared<bool>(false);
  handle_t gate = facade.container()->push(facade.wait(0.1));
  // Both logs wait behind the gate, and the flag turns true in between. A suppressed log leaves no
  // journal line.
  gate->push(facade.show_log(5, "hidden", {}, suppress));
  gate->push(facade.show_log(6, "shown", {}, nullptr));
  *suppress = true;
  facade.run(0.1);
  EXPECT_EQ(facade.journal, (lines_t{"wait(0.1)", "show_log(6,\"shown\",none)"}));
}

TEST(FacadeDouble, QueryBoxesTakeQueuedAnswersOnTheNextFrame) {
  ostrel::test::facade_double_t facade;
  std::vector<bool> got;
  auto box = facade.query_msgbox("Give up?", "", "se001", [&](bool yes) { got.push_back(yes); });
  EXPECT_TRUE(box->is_open());
  facade.advance(0.0);  // no answer queued: stays open
  EXPECT_TRUE(box->is_open());
  // A frame of zero length is enough to take a queued answer, so no time has to pass.
  facade.answers.push_back(true);
  facade.advance(0.0);
  EXPECT_FALSE(box->is_open());
  EXPECT_EQ(got, (std::vector<bool>{true}));
  EXPECT_EQ(facade.journal, (lines_t{"query_msgbox(\"Give up?\",\"\",\"se001\")", "answer(yes)"}));
}

TEST(FacadeDouble, ReferencesHandedToCommandsAreReleasedWhenTheyRun) {
  ostrel::test::facade_double_t facade;
  auto item = std::make_shared<int>(1);
  std::weak_ptr<int> watched = item;
  handle_t gate = facade.container()->push(facade.wait(0.2));
  // The move leaves the queued command as sole owner of the item, so the weak pointer shows when
  // the command lets go.
  gate->push(facade.make_discard_callback({std::move(item)}));
  EXPECT_FALSE(watched.expired());
  facade.run(0.1);
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(facade.journal.back(), "make_discard_callback(1)");
}

TEST(NeutralFacade, FinishesEverythingAtOnceButStillRunsCallbacks) {
  ostrel::advancer::container_t advancers;
  std::shared_ptr<ostrel::Interface::implement_t> facade = ostrel::Interface::make_neutral_facade(advancers);
  int calls = 0;
  handle_t end = facade->push_chain(nullptr, {facade->wait(10.0), facade->caption("B1F", nullptr, 0),
                                              facade->callback([&] { ++calls; })});
  EXPECT_TRUE(end->finished());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(facade->container()->is_idle());
  int answers = 0;
  // A yes would add 10 and a no adds 1, so a total of 1 means exactly one call, with no.
  auto box = facade->query_msgbox("Q", "", "se001", [&](bool yes) { answers += yes ? 10 : 1; });
  EXPECT_FALSE(box->is_open());
  EXPECT_EQ(answers, 1);
}

TEST(NeutralFacade, WithoutAScreenNothingIsHeldOrSuppressed) {
  ostrel::advancer::container_t advancers;
  std::shared_ptr<ostrel::Interface::implement_t> facade = ostrel::Interface::make_neutral_facade(advancers);
  ostrel::Interface::implement_t::refs_t resources;
  facade->backup_resources(resources);
  EXPECT_TRUE(resources.empty()) << "no actors, no puppets to keep";
  EXPECT_FALSE(facade->hud_suppressed());
  const ostrel::Interface::camera_standard_t standard = facade->camera_standard();
  // NaN is unequal even to itself, so these fields need isnan rather than a comparison.
  EXPECT_TRUE(std::isnan(standard.yaw) && std::isnan(standard.pitch) && std::isnan(standard.distance));
  EXPECT_EQ(standard.step, 0.0f);
}

}  // namespace
