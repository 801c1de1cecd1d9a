/*
 * Exercises the two wrappers that tie a core to a process in the list. A launch calls a factory
 * for the core and puts a body into ProcessVector; from then on the tests drive the body through
 * Update and Draw, as the list's caller would. When nothing keeps its core alive, the immediate
 * wrapper ends its body, while the stepping wrapper puts it to sleep and leaves it listed. Weak
 * pointers and the list itself show when core and body really go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/process_wrapper.h"
#include "core/stepping_core.h"
#include "core_fixture.h"

namespace {

using core_test::CoreTest;
using core_test::probe_t;
namespace process = ostrel::process;

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (CProcess* p : ProcessVector) out.push_back(p->name);
  return out;
}

struct battle_core : ostrel::core::stepping::core_t {
  using ostrel::core::stepping::core_t::core_t;
  // Counts the call before passing it on, so a test can tell a real activation from a repeated
  // wake().
  void activate() override {
    ++activations;
    ostrel::core::stepping::core_t::activate();
  }
  int activations = 0;
};

TEST_F(CoreTest, CampLaunchIsRefusedWhileABodyExistsAndEndsWhenNothingKeepsIt) {
  process::immediate::process_t camp("Camp");
  auto keep = std::make_shared<int>(0);
  std::weak_ptr<ostrel::core::core_t> weak_core;
  auto factory = [&] {
    auto core = core_test::make_core();
    // The keep-alive list does not own what is added: resetting the outer pointer below is enough
    // to end the core.
    core->keep_alive().add(keep);
    weak_core = core;
    return core;
  };
  EXPECT_EQ(camp.launch(factory), 1);
  EXPECT_EQ(camp.launch(factory), -1);
  EXPECT_TRUE(IsTopProcess("Camp"));
  EXPECT_EQ(GetTopProcess()->Draw(), 1);

  keep.reset();
  // This draw finds nothing alive, returns 0 and drops the only reference, so body and core are
  // gone and a new launch is accepted.
  EXPECT_EQ(GetTopProcess()->Draw(), 0);
  EXPECT_EQ(GetTopProcess(), nullptr);
  EXPECT_EQ(camp.body, nullptr);
  EXPECT_TRUE(weak_core.expired());
  EXPECT_EQ(camp.launch(factory), 1);
  // Calling an empty std::function throws, and launch lets the exception through.
  EXPECT_THROW(process::immediate::process_t("Camp").launch(process::factory_t()), std::bad_function_call);
}

TEST_F(CoreTest, StopDropsTheWrappersReferenceOnlyOnce) {
  process::immediate::process_t camp("Camp");
  camp.launch([] { return core_test::make_core(); });
  CProcess* body = GetTopProcess();
  ++body->refcount;  // another holder
  EXPECT_EQ(body->Draw(), 0);
  EXPECT_EQ(body->Draw(), 0);  // drawn again while the other holder keeps it
  // Of the two references the first draw dropped one, 2 to 1. A second drop would have deleted the
  // body under its other holder.
  EXPECT_EQ(body->refcount, 1);
  EXPECT_EQ(camp.launch([] { return core_test::make_core(); }), -1);
  ReleaseProcess(body);
  EXPECT_EQ(camp.launch([] { return core_test::make_core(); }), 1);
}

TEST_F(CoreTest, ProcessReleasedDuringItsOwnUpdateIsNotTouchedAgain) {
  process::immediate::process_t camp("Camp");
  std::weak_ptr<ostrel::core::core_t> weak_core;
  std::shared_ptr<probe_t> probe;
  camp.launch([&] {
    auto core = core_test::make_core();
    weak_core = core;
    probe = core->add_advancer(std::make_shared<probe_t>());
    return core;
  });
  bool core_alive_after_release = false;
  bool body_alive_after_release = false;
  probe->on_advance = [&](ostrel::inputter::state_t&) {
    // The callback can run again after the stop, when there is no body left to release.
    if (!camp.body) return;
    camp.stop();  // the wrapper's reference, the last one but the step's
    core_alive_after_release = !weak_core.expired();
    body_alive_after_release = ProcessVector.size() == 1;
  };
  // The step holds its own reference to body and core, so stop() inside the callback cannot free
  // them; they go when Update returns.
  GetTopProcess()->Update(0.02);
  EXPECT_TRUE(core_alive_after_release);
  EXPECT_TRUE(body_alive_after_release) << "the body ends once its step is over";
  EXPECT_TRUE(ProcessVector.empty());
  EXPECT_TRUE(weak_core.expired());
}

TEST_F(CoreTest, BattleSleepMovesProcessesOpenedSinceScriptAboveIt) {
  struct row {
    const char* name;
    std::vector<std::string> below;
    std::vector<std::string> expected;
  };
  // The sleeping body goes directly above Script, or to the bottom without one. In the third row
  // Battle leaves index 3 for index 1, and A and B keep their order.
  const row rows[] = {
      {"with Script", {"Title", "Script", "Menu"}, {"Title", "Script", "Battle", "Menu"}},
      {"without Script", {"Menu1"}, {"Battle", "Menu1"}},
      {"two above Script", {"Script", "A", "B"}, {"Script", "Battle", "A", "B"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const auto& n : r.below) new CProcess(n.c_str());
    process::stepping::process_t battle("Battle");
    EXPECT_EQ(battle.launch([] { return ostrel::pre_shared::make_pre_shared<battle_core>(nullptr, nullptr); }), 1);
    EXPECT_FALSE(battle.body->active);
    EXPECT_FALSE(battle.body->visible);
    // Puts the body on top first, so that sleep() has to move it.
    MoveProcessToTop(battle.body);
    battle.sleep();
    EXPECT_EQ(names(), r.expected);
    // The process list outlives the wrapper here: drop the body first.
    delete battle.body;
    while (!ProcessVector.empty()) delete ProcessVector.back();
  }
}

TEST_F(CoreTest, BattleWakeMovesToTopActivatesOnceAndZeroesTheFirstStep) {
  process::stepping::process_t battle("Battle");
  battle_core* core = nullptr;
  std::shared_ptr<probe_t> probe;
  battle.launch([&] {
    auto c = ostrel::pre_shared::make_pre_shared<battle_core>(nullptr, nullptr);
    core = c.get();
    probe = c->add_advancer(std::make_shared<probe_t>());
    c->keep_alive().add(probe);
    return c;
  });
  new CProcess("Menu");
  new CProcess("Dialog");
  EXPECT_TRUE(battle.wake());
  EXPECT_TRUE(IsTopProcess("Battle"));
  EXPECT_TRUE(battle.body->active);
  EXPECT_EQ(core->activations, 1);
  // Buries the awake body again: the second wake must raise it without activating it twice.
  MoveProcessToTop(ProcessVector.front());
  EXPECT_TRUE(battle.wake());
  EXPECT_TRUE(IsTopProcess("Battle"));
  EXPECT_EQ(core->activations, 1);

  GetTopProcess()->Update(0.0);
  // The 0.0 step does not use up the zeroing; this first positive step arrives as 0.0, and the
  // next one as 0.03.
  GetTopProcess()->Update(0.03);
  GetTopProcess()->Update(0.03);
  EXPECT_EQ(probe->dts, (std::vector<double>{0.0, 0.0, 0.03}));

  // Nothing keeps the core alive: it sleeps, and stays in the list.
  battle.body->core->keep_alive().entries.clear();
  EXPECT_EQ(GetTopProcess()->Draw(), 1);
  EXPECT_FALSE(battle.awake);
  EXPECT_FALSE(battle.body->active);
  EXPECT_EQ(names().size(), 3u);
  // A wrapper that has launched nothing has no body to wake, even under the same name.
  EXPECT_FALSE(process::stepping::process_t("Battle").wake());
  delete battle.body;
}

}  // namespace
