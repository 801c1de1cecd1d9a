// The camp scene: how a place opens as the process "Camp", what it keeps
// running beneath it, how it ends with its last menu and holds the input,
// and the launcher the battle and the scripts reach.
#include "camp/system.h"

#include <gtest/gtest.h>

#include "camp/facilitator.h"
#include "camp/node.h"
#include "scenario/state/ScenarioState.h"
#include "tests/camp/camp_test_fixture.h"
#include "tests/support/log_capture.h"

namespace camp_test {
namespace {

using ostrel::camp::launch;
using ostrel::camp::make_facilitator;

// A process that notes its steps: the step, whether it was the top process
// and whether the camp was active meanwhile.
struct noted_process_t : CProcess {
  // The tests find out what drove the process from its notes alone: none of them calls Update
  // directly, so an entry in steps means that a camp scene or a frame stepped it.
  explicit noted_process_t(const char* name) : CProcess(name) {}
  int Update(double dt) override {
    // Looked up afresh on each step, because the camp may have ended since the last one; with no
    // camp found the suffix is left out.
    const CProcess* camp = FindProcessByName("Camp");
    // std::to_string always prints six decimals, and the suffixes keep a fixed order, so a step of
    // 0.02 on top of an inactive camp with a pending link wait reads "0.020000 top camp-inactive
    // nested".
    steps.push_back(std::to_string(dt) + (GetTopProcess() == this ? " top" : " under") +
                    (camp && !camp->active ? " camp-inactive" : "") +
                    (Script::GetScenarioState().linkWaitPending != 0 ? " nested" : ""));
    return 1;
  }
  std::vector<std::string> steps;
};

TEST_F(CampTest, ADungeonCampRunsUntilItsLastMenuClosesAndWritesNoResult) {
  auto io = std::make_shared<recording_io_t>();
  // Only a weak reference is held, since a strong one would keep the scene alive and make the
  // expired check at the end fail.
  const std::weak_ptr<ostrel::core::core_t> scene = make_facilitator(io, 1, 0);
  ASSERT_FALSE(scene.expired());
  CProcess* process = camp_process();
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(GetTopProcess(), process);
  EXPECT_TRUE(process->active && process->visible);
  EXPECT_EQ(nodes->journal, (std::vector<std::string>{"command_menu", "command: cursor 1"}));
  EXPECT_EQ(camp()->io, io.get());
  EXPECT_EQ(ostrel::camp::detail::live_node_count(), 1);

  frame();
  ASSERT_NE(camp_process(), nullptr) << "the command menu keeps the scene";
  std::shared_ptr<test_node_t> menu = nodes->last.lock();
  ASSERT_TRUE(menu);
  // The answer 6 makes the decision close the menu; it must be set before decide runs, because the
  // test node hands it back from there.
  menu->result = 6;
  const ostrel::inputter::state_t used = decide(*menu, 2);
  EXPECT_FALSE(used.input_ready) << "the closing key is used up";
  EXPECT_TRUE(menu->handled);
  // The lock taken above is a strong reference to the node, so it has to go before the frame, or
  // the scene would outlast its last menu.
  menu.reset();  // the scene lives while a node does
  frame();
  EXPECT_EQ(camp_process(), nullptr);
  EXPECT_TRUE(scene.expired());
  EXPECT_EQ(ostrel::camp::detail::live_node_count(), 0);
  // The untouched -7 is the proof: a camp opened by the launcher for a script puts its place's
  // result in this variable when it ends.
  EXPECT_EQ(Script::GetVar("Result"), -7) << "a camp opened inside a dungeon writes nothing";
}

TEST_F(CampTest, TheLastMenuToCloseHoldsTheInputOnlyWhileTheWindowIsActive) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active window" : "inactive window");
    // The scene beneath shares the step-state maker with the camp.
    const std::shared_ptr<ostrel::core::core_t> beneath = core_test::make_core();
    // The reference stays valid after the camp has gone because beneath owns the maker for the
    // whole pass, which lets the delay be read at the end.
    ostrel::core::core_t::state_maker_t& maker = beneath->state_maker();
    make_facilitator(std::make_shared<recording_io_t>(), 1, 0);
    ASSERT_NE(camp(), nullptr);
    maker.window_active = active;
    // Zeroed after the camp has opened, so that the 0.25 found later can only come from the
    // closing.
    maker.input_delay = 0.0;
    std::shared_ptr<test_node_t> menu = nodes->last.lock();
    ASSERT_TRUE(menu);
    menu->result = 6;
    decide(*menu, 1);
    menu.reset();
    frame();
    ASSERT_EQ(camp(), nullptr);
    EXPECT_EQ(maker.input_delay, active ? 0.25 : 0.0);
  }
}

TEST_F(CampTest, ADungeonCampKeepsTheBattleSteppingUntilTheBattleGoes) {
  // Owned by the test through a plain pointer, so that it can be destroyed while the camp is still
  // running.
  auto* battle = new noted_process_t("Battle");
  make_facilitator(std::make_shared<recording_io_t>(), 1, 0);
  ASSERT_NE(camp(), nullptr);
  frame(0.02);
  // The frame passes 0.02, but the scene's first step hands on 0 whatever the frame time; the
  // second frame is the first to carry it through.
  EXPECT_EQ(battle->steps, (std::vector<std::string>{"0.000000 under"})) << "the first step of a scene is 0";
  frame(0.02);
  EXPECT_EQ(battle->steps.back(), "0.020000 under");
  // From here on the camp must not step the battle any more: had it gone on using the old pointer,
  // the two frames below would touch freed memory.
  delete battle;
  frame(0.02);
  frame(0.02);
  ASSERT_NE(camp(), nullptr) << "the camp goes on without its battle";
}

TEST_F(CampTest, TheScriptsCampKeepsTheScenarioSteppingOnTopAndWritesResultWhenItEnds) {
  auto* scenario = new noted_process_t("Script");
  ostrel::camp::launcher_t launcher;
  ASSERT_TRUE(launcher.launch(1, {}));
  ASSERT_NE(camp(), nullptr);
  EXPECT_TRUE(camp()->facilitator->advance_script);
  frame(0.02);
  frame(0.02);
  // During its step the scenario is the top process, the camp is inactive and a link wait is
  // pending. All three hold only for the length of that step, and the checks below see each of
  // them put back.
  EXPECT_EQ(scenario->steps.back(), "0.020000 top camp-inactive nested");
  EXPECT_EQ(GetTopProcess(), camp_process()) << "the camp is the top again after the scenario's step";
  EXPECT_TRUE(camp_process()->active);
  EXPECT_EQ(Script::GetScenarioState().linkWaitPending, 0);

  auto* place = dynamic_cast<ostrel::camp::camp_t*>(camp()->facilitator);
  ASSERT_NE(place, nullptr);
  // Stands in for what a menu would have decided; the value goes to the script's Result variable
  // only when the scene ends.
  place->result = 2;
  std::shared_ptr<test_node_t> menu = nodes->last.lock();
  menu->result = 6;
  decide(*menu, 1);
  menu.reset();
  frame();
  EXPECT_EQ(camp(), nullptr);
  EXPECT_EQ(Script::GetVar("Result"), 2);
  frame();
  // Two frames of 0.02 and the frame that closes the camp make three steps; the last frame, run
  // with no camp, adds none.
  EXPECT_EQ(scenario->steps.size(), 3u) << "the scenario steps under the camp only while it is open";
  delete scenario;
}

TEST_F(CampTest, ALaunchReplacesTheCampOnlyWhenNothingElseHoldsIt) {
  ASSERT_EQ(launch(std::make_shared<recording_io_t>(), std::make_shared<ostrel::camp::camp_t>(false, false)), 1);
  CProcess* first = camp_process();
  // The extra reference keeps the process alive when the launch below tries to replace it, which
  // is what makes that launch answer -1.
  ++first->refcount;  // held elsewhere, as a scenario step under the camp does
  EXPECT_EQ(launch(std::make_shared<recording_io_t>(), std::make_shared<ostrel::camp::shortcut_t>(2)), -1);
  EXPECT_EQ(camp_process(), first);
  EXPECT_EQ(nodes->journal.back(), "command: cursor 1") << "no second place opened";
  // One release is enough although the count was raised by one, so the refused launch had already
  // given up the reference the camp was held by.
  ReleaseProcess(first);  // the old camp ends with its last reference
  EXPECT_EQ(camp_process(), nullptr);
  ASSERT_EQ(launch(std::make_shared<recording_io_t>(), std::make_shared<ostrel::camp::shortcut_t>(2)), 1);
  ASSERT_EQ(launch(std::make_shared<recording_io_t>(), std::make_shared<ostrel::camp::shortcut_t>(4)), 1);
  // The order matters: "shortcuts: closed" stands before "shortcuts_menu 4", so the old place is
  // fully closed before the next one opens its menu.
  EXPECT_EQ(nodes->journal, (std::vector<std::string>{"command_menu", "command: cursor 1", "command: closed",
                                                      "shortcuts_menu 2",
                                                      "shortcuts: cursor 1", "shortcuts: closed", "shortcuts_menu 4",
                                                      "shortcuts: cursor 1"}));
}

TEST_F(CampTest, ASwitchOfPlayerReachesTheOpenMenusOnly) {
  make_facilitator(std::make_shared<recording_io_t>(), 1, 0);
  const std::shared_ptr<test_node_t> first = nodes->last.lock();
  ASSERT_TRUE(first);
  std::shared_ptr<test_node_t> child = first->open_child("child", {7, 8});
  std::shared_ptr<test_node_t> grandchild = child->open_child("grandchild", {9});
  nodes->journal.clear();
  grandchild->suicide();
  // The test's own reference must go too, otherwise the closed menu would live on.
  grandchild.reset();
  nodes->journal.clear();
  ostrel::camp::launcher_t launcher;
  launcher.camp_player_changed(5);
  // Each open menu reports the entry under its cursor, the first of its list: 1 for the command
  // menu and 7 for the child made with 7 and 8.
  EXPECT_EQ(nodes->journal, (std::vector<std::string>{"command: cursor 1", "child: cursor 7"}));
  // The status panel listens too, from its first drawing on.
  EXPECT_EQ(camp()->switch_listeners.size(), 3u) << "the closed menu left the list";
}

TEST_F(CampTest, APlaceWhoseFirstMenuIsNotMadeEndsAtTheNextDrawAndTheScriptLearnsIt) {
  nodes->refuse = true;
  test_support::log_capture_t log;
  ostrel::camp::launcher_t launcher;
  // A refused first menu makes the launch answer false, yet the camp process is already there and
  // goes only with the next frame, which also writes Result.
  EXPECT_FALSE(launcher.launch(3, {}));
  EXPECT_NE(log.text().find("_DAT_Camp: the camp place of kind 3 opened no menu"), std::string::npos) << log.text();
  frame();
  EXPECT_EQ(camp_process(), nullptr);
  EXPECT_EQ(Script::GetVar("Result"), 0) << "the refinery left without refining";
  EXPECT_FALSE(launcher.launch(9, {}));
  EXPECT_NE(log.text().find("_DAT_Camp: no camp place of kind 9"), std::string::npos) << log.text();
}

TEST_F(CampTest, MakeFacilitatorOpensTheShortcutSlotOrNothing) {
  const std::weak_ptr<ostrel::core::core_t> scene = make_facilitator(std::make_shared<recording_io_t>(), 10, 3);
  EXPECT_FALSE(scene.expired());
  EXPECT_EQ(nodes->journal.front(), "shortcuts_menu 3");
  auto* slot = dynamic_cast<ostrel::camp::shortcut_t*>(camp()->facilitator);
  ASSERT_NE(slot, nullptr);
  // Opened by command and not by the launcher's launch, so the slot neither counts as the script's
  // nor steps the scenario.
  EXPECT_FALSE(slot->opened_by_script || slot->advance_script);
  EXPECT_TRUE(make_facilitator(std::make_shared<recording_io_t>(), 5, 0).expired());
}

TEST_F(CampTest, TheLauncherAsksTheBattleForItsInterfaceInsideADungeon) {
  ostrel::camp::launcher_t launcher;
  EXPECT_EQ(launcher.make_facilitator(1, 0), nullptr) << "no battle: nothing opens";
  EXPECT_FALSE(launcher.camp_running());
  auto io = std::make_shared<recording_io_t>();
  ostrel::test::camp_surroundings_double_t::get().io = io;
  ASSERT_NE(launcher.make_facilitator(1, 0), nullptr);
  EXPECT_TRUE(launcher.camp_running());
  EXPECT_EQ(camp()->io, io.get());
  // Outside a dungeon the scripts' places work on the saved game data.
  ostrel::test::camp_surroundings_double_t::get().io = nullptr;
  ostrel::process::immediate::wrapper().release();
  ASSERT_TRUE(launcher.launch(4, {}));
  EXPECT_NE(dynamic_cast<ostrel::data::io_t*>(camp()->io), nullptr);
  // Needed beside the check above: a recording double that derived from io_t would pass the first
  // cast as well.
  EXPECT_EQ(dynamic_cast<recording_io_t*>(camp()->io), nullptr);
}

}  // namespace
}  // namespace camp_test
