/*
 * Drives a battle's life from outside: initialize builds a world inside a process body, run puts
 * that body on top once a floor exists, and release ends both. Around this it checks the run
 * modes, the automatic saves and the switch of the active player. The functions share global
 * state, namely the wrapper's body, the game data sections and the pending autosave, so the
 * fixture releases the battle after every test. A floor has to be built between initialize and
 * run, or run refuses.
 */
#include "battle/world/lifecycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "data/dropped.h"
#include "data/game_sections.h"
#include "interface/operation_guide.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "camp/camp_service.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/save/SaveContainer.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"

namespace {

using ostrel::battle::running_system;
using ostrel::process::stepping::wrapper;

// A camp scene that runs while `running` is set and notes the player ids
// it is told.
class camp_double_t : public ostrel::camp::camp_service_t {
 public:
  bool camp_running() override { return running; }
  void camp_player_changed(std::int32_t id) override { told.push_back(id); }
  // Cleared by a test to have a camp service installed while no camp scene runs.
  bool running = true;
  std::vector<std::int32_t> told;
};

class Lifecycle : public battle_test::BattleTest {
 protected:
  // The world and the pending flag are global and would leak into the next test. The release comes
  // before the base teardown, while what the base set up still exists.
  void TearDown() override {
    ostrel::battle::release();
    ostrel::battle::autosave_pending = false;
    BattleTest::TearDown();
  }
  // Captures from the start of each test, so messages logged by any step can be searched later.
  test_support::log_capture_t log;
};

TEST_F(Lifecycle, InitializeReplacesTheWorldAndReleaseEndsIt) {
  EXPECT_TRUE(ostrel::battle::initialize(false, false));
  ostrel::battle::system_t* first = running_system();
  ASSERT_NE(first, nullptr);
  // A fresh body exists but is idle: inactive, invisible and in run mode 0 until run or set_active
  // changes it.
  EXPECT_FALSE(wrapper().body->active);
  EXPECT_FALSE(wrapper().body->visible);
  EXPECT_EQ(wrapper().body->run_mode, 0);
  // Held weakly on purpose: a shared pointer here would keep the first world alive and the expiry
  // check below would fail.
  std::weak_ptr<ostrel::core::core_t> first_alive = wrapper().body->core;

  // Filled beforehand so that the check after initialize can see the section emptied by the
  // resume.
  ostrel::data::game_sections().battle = {1, 2};
  EXPECT_TRUE(ostrel::battle::initialize(true, false));
  EXPECT_TRUE(first_alive.expired()) << "the first world ends before the second is built";
  ASSERT_NE(running_system(), nullptr);
  EXPECT_TRUE(running_system()->resumed);
  EXPECT_TRUE(ostrel::data::game_sections().battle.empty());

  // Values other than 0 make the reset done by release visible.
  ostrel::info::set_dungeon_context(1, 2, 5, true);
  ostrel::battle::release();
  EXPECT_EQ(wrapper().body, nullptr);
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_kind, 0);
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_value, 0);
  EXPECT_TRUE(ostrel::info::dungeon_context().dungeon_plain);
}

TEST_F(Lifecycle, StartingAndEndingABattleDropTheOperationGuide) {
  // Shown by a script before any battle, while one runs, and at its end:
  // each start and end takes it away at once.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ostrel::Interface::set_operation_guide(true, std::nanf(""), 0.5);
    // Taken from the list before the call, because afterwards the guide is no longer shown but
    // must still be asked whether it finished.
    const auto guide = ostrel::Interface::operation_guides().back();
    // Round 0 starts the first battle, round 1 replaces a running one and round 2 ends it.
    if (round < 2)
      ASSERT_TRUE(ostrel::battle::initialize(false, false));
    else
      ostrel::battle::release();
    EXPECT_TRUE(guide->finished());
    EXPECT_FALSE(ostrel::Interface::operation_guide_shown());
  }
}

TEST_F(Lifecycle, AnotherHolderKeepsTheOldBodyAndNoNewWorldIsMade) {
  ASSERT_TRUE(ostrel::battle::initialize(false, false));
  CProcess* body = wrapper().body;
  // Stands for a second holder of the body, so giving up the wrapper's own reference does not
  // destroy it.
  ++body->refcount;
  // The answer is true although the old body stays and no world is built, so callers cannot take
  // true as proof of a new world.
  EXPECT_TRUE(ostrel::battle::initialize(false, false));
  EXPECT_EQ(wrapper().body, body);
  ReleaseProcess(body);
  // Initialize had already given up its reference; the extra one was the last, and with it gone
  // the wrapper reads null.
  EXPECT_EQ(wrapper().body, nullptr);
}

// The maximum is variable 14, but at least 1, and negative points count as 0. Points below the
// maximum then go up by one, others stay. With maximum 20, 19 becomes 20 and 35 stays 35; -4 is
// first taken as 0 and becomes 1.
TEST_F(Lifecycle, InitializeRaisesTheMagicPointsByOneBelowTheMaximum) {
  struct {
    const char* name;
    std::int32_t maximum, mp, expected;
    bool raised;
  } cases[] = {
      {"at the maximum", 20, 20, 20, false},
      {"one below", 20, 19, 20, true},
      {"above the maximum", 20, 35, 35, false},
      {"maximum 0 counts as 1", 0, 0, 1, true},
      {"negative points start from 0", 20, -4, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::set_ivalue(14, c.maximum);
    ostrel::data::status_section().get_for_update().magic_points = c.mp;
    ostrel::data::dungeon_section().get_for_update().value_d = 9;
    // Each pass replaces the world of the one before, so mp_raised is read through
    // running_system() again and not from a kept pointer.
    ASSERT_TRUE(ostrel::battle::initialize(false, true));
    EXPECT_EQ(ostrel::data::status_section().get().magic_points, c.expected);
    EXPECT_EQ(running_system()->mp_raised, c.raised);
    EXPECT_EQ(ostrel::data::dungeon_section().get().value_d, 0);
  }
}

TEST_F(Lifecycle, SetActiveFollowsItsTableAndVisibilityIsTheBodys) {
  ostrel::battle::set_active(true, false);  // no body: nothing
  EXPECT_FALSE(ostrel::battle::is_active());
  EXPECT_FALSE(ostrel::battle::is_visible());
  ASSERT_TRUE(ostrel::battle::initialize(false, false));
  // Hold matters when switching off: with it the body goes to mode -1, suspended but still active;
  // without it the body goes to mode 0 and inactive. Switching on gives mode 1 either way.
  struct {
    bool active, hold;
    int run_mode;
    bool suspended, body_active;
  } cases[] = {{true, false, 1, false, true}, {true, true, 1, false, true}, {false, true, -1, true, true},
               {false, false, 0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.active << c.hold);
    ostrel::battle::set_active(c.active, c.hold);
    EXPECT_EQ(wrapper().body->run_mode, c.run_mode);
    EXPECT_EQ(wrapper().body->suspended, c.suspended);
    EXPECT_EQ(wrapper().body->active, c.body_active);
    // A held body has its own active flag set while is_active() is false, because the function
    // answers for mode 1 alone.
    EXPECT_EQ(ostrel::battle::is_active(), c.run_mode == 1);
  }
  ostrel::battle::set_visible(true);
  EXPECT_TRUE(ostrel::battle::is_visible());
}

TEST_F(Lifecycle, RunMovesTheBodyToTheTopAndSwitchesItOnOnce) {
  EXPECT_FALSE(ostrel::battle::run());
  ASSERT_TRUE(ostrel::battle::initialize(false, false));
  // Constructing a process puts it on top, so run has something to move the battle's body above.
  CProcess script("Script");
  ASSERT_EQ(GetTopProcess(), &script);
  ostrel::battle::system_t* world = running_system();
  // A world without a floor is not started: the script stays on top and is
  // told why, at its line.
  EXPECT_FALSE(ostrel::battle::run());
  EXPECT_EQ(GetTopProcess(), &script);
  EXPECT_NE(log.text().find("error: no floor is built (_BTL_LoadStratum or _BTL_LoadRawStratum built none): the "
                            "battle does not start"),
            std::string::npos)
      << log.text();
  // Gives the world its floor, one room of 5 by 4 cells, which lifts the refusal seen above.
  ASSERT_TRUE(ostrel::stratum::build(world->stratum, nullptr, nullptr, nullptr, [](ROGUE::CRogueMap& m) {
    ostrel::stratum::single_room_layout(m, 5, 4);
  }));
  EXPECT_TRUE(ostrel::battle::run());
  EXPECT_EQ(GetTopProcess(), wrapper().body);
  EXPECT_TRUE(wrapper().body->active);
  EXPECT_EQ(wrapper().body->run_mode, 1);
  EXPECT_EQ(world->init_token, nullptr) << "the readiness step ran";
  EXPECT_EQ(world->run_token, nullptr);
  EXPECT_FALSE(ostrel::battle::autosave_pending) << "a floor without a player starts no run";

  // Puts the started body on hold in mode -1, to show that a further run answers true but leaves
  // the mode alone.
  ostrel::battle::set_active(false, true);
  EXPECT_TRUE(ostrel::battle::run());
  EXPECT_EQ(wrapper().body->run_mode, -1) << "a run already started is not switched on again";
  // Stopping returns the body to mode 0, from which run switches it on again.
  wrapper().stop();
  EXPECT_EQ(wrapper().body->run_mode, 0);
  EXPECT_TRUE(ostrel::battle::run());
  EXPECT_EQ(wrapper().body->run_mode, 1);
}

// What the automatic saves built into the regular save record since the last
// look: "kept" for a record whose header stayed, else the position it took.
std::vector<std::string> built_saves(std::vector<std::string>& seen) {
  Script::SaveRecord& record = Script::GetSaveContainerState().currentSaveRecord;
  // A record without chunks means that no save was built since the last look, and nothing is
  // added.
  if (!record.chunks.empty())
    seen.push_back(record.header.marker == Script::kSavePointMarker
                       ? "at " + std::string(Script::HeaderText(record.header.label))
                       : "kept");
  // Emptied after every look so that one save is not counted twice. Two saves without a look
  // between them would show as one, hence a look after each call in the test below.
  record = Script::SaveRecord{};
  // Returns the whole history so far, not just the newest entry.
  return seen;
}

TEST_F(Lifecycle, AutosaveWaitsOrSavesWhereSavingIsAllowed) {
  std::vector<std::string> seen;
  auto look = [&] { return built_saves(seen); };

  // With the first argument false the save is put off: the flag is set and no record is built.
  ostrel::battle::autosave(false, true, true);
  EXPECT_TRUE(ostrel::battle::autosave_pending);
  EXPECT_TRUE(look().empty());

  ostrel::battle::autosave(true, true, true);  // no world: only the scenario decides, no position
  look();
  ASSERT_TRUE(ostrel::battle::initialize(false, false));
  // The scenario's save point as the world took it.
  ostrel::battle::autosave_point = std::make_shared<const std::string>("dungeon top");
  ostrel::battle::autosave(true, false, true);
  look();
  ostrel::battle::autosave(true, true, false);
  look();
  // Flag 1 is the scenario's permission to save. Without it the next call still builds a record,
  // but leaves the header alone although a save point is set.
  Script::SetSystemFlag(1, false);
  ostrel::battle::autosave(true, false, true);  // a world without the scenario's permission: no position
  look();
  running_system()->save_disabled = true;
  // Set by hand to show that a world with saving disabled drops the waiting save: the flag is
  // cleared and no record is built.
  ostrel::battle::autosave_pending = true;
  ostrel::battle::autosave(true, true, true);
  EXPECT_FALSE(ostrel::battle::autosave_pending);
  // In call order: without a world, with the second argument false, with the third false, and
  // without permission. The disabled call adds no fifth entry.
  const std::vector<std::string> saved = {"kept", "at dungeon top", "kept", "kept"};
  EXPECT_EQ(look(), saved);

  Script::SetSystemFlag(1, true);
  ostrel::battle::initialized();  // save disabled: no closing save
  EXPECT_EQ(look(), saved);
  running_system()->save_disabled = false;
  // The same call as before, now with saving enabled, builds one closing record without a
  // position.
  ostrel::battle::initialized();
  std::vector<std::string> closed = saved;
  closed.push_back("kept");
  EXPECT_EQ(look(), closed);
  ostrel::battle::autosave_point = nullptr;
}

TEST_F(Lifecycle, ThePlayerSwitchWithoutAWorldSetsTheVariable) {
  const auto camp = std::make_shared<camp_double_t>();
  ostrel::camp::camp_service_slot().install(camp);
  // Id 0 is refused and not passed on: the camp's list below starts with 7.
  EXPECT_FALSE(ostrel::battle::set_active_player(0));
  EXPECT_TRUE(ostrel::battle::set_active_player(7));
  EXPECT_EQ(ostrel::data::ivalue(0), 7);
  EXPECT_EQ(camp->told, (std::vector<std::int32_t>{7}));
  camp->running = false;
  EXPECT_TRUE(ostrel::battle::set_active_player(8));
  EXPECT_EQ(camp->told, (std::vector<std::int32_t>{7})) << "no camp scene, nobody to tell";
}

TEST_F(Lifecycle, ThePlayerSwitchInABattleWaitsForTheMainNodeOrTheCamp) {
  constexpr std::int32_t kHero = 0x01000001, kUnknown = 0x01000009;
  // The hero has the one row in the table, so kUnknown is an id for which no unit can be made.
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76, {test_support::fld_record_t(76).i32(0, kHero).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1)}));
  ASSERT_TRUE(ostrel::battle::initialize(false, false));
  ostrel::battle::system_t& world = *running_system();
  // One room of 5 x 4 at (2, 2): its middle is (4, 3).
  ASSERT_TRUE(ostrel::stratum::build(world.stratum, nullptr, nullptr, nullptr, [](ROGUE::CRogueMap& m) {
    ostrel::stratum::single_room_layout(m, 5, 4);
  }));
  // The rectangle's ends are inclusive: x runs from 2 to 6 and y from 2 to 5, so halving gives 2 +
  // 4 / 2 = 4 and 2 + 3 / 2 = 3.
  const auto room = world.stratum.model->room_rect(0);
  const ostrel::stratum::point_t middle{room.x0 + (room.x1 - room.x0) / 2, room.y0 + (room.y1 - room.y0) / 2};
  // Checked before the camp is installed, as the same call succeeds once a camp runs.
  EXPECT_FALSE(ostrel::battle::set_active_player(kHero)) << "no main node, no camp";
  EXPECT_EQ(world.active_player(), nullptr);
  const auto camp = std::make_shared<camp_double_t>();
  ostrel::camp::camp_service_slot().install(camp);
  EXPECT_FALSE(ostrel::battle::set_active_player(kUnknown)) << "no unit row: nothing placed";
  EXPECT_EQ(world.active_player(), nullptr);
  ASSERT_TRUE(ostrel::battle::set_active_player(kHero));
  const auto player = world.active_player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->data_id(), kHero);
  EXPECT_EQ(player->cell(), middle) << "the middle of a room";
  EXPECT_EQ(player->dir, 4);
  EXPECT_EQ(ostrel::data::ivalue(0), kHero) << "inside a battle the placement owns the variable";
  // With a player on the floor the switch makes a new unit in its place.
  EXPECT_FALSE(ostrel::battle::set_active_player(kUnknown));
  // The refused switch leaves the old unit standing, so a failed change never leaves the floor
  // without its player.
  EXPECT_EQ(world.active_player(), player);
}

}  // namespace
