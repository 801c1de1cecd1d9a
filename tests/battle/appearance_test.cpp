/*
 * Checks how units come onto the screen: which of its two containers gets their commands, which
 * mode they carry, and what a player's appearance adds. The fixture sets the global battle hooks
 * so that the world draws on one journaling screen, and an appearance becomes a log line plus a
 * one-second wait. A test presents a unit, asks which container is busy, runs or advances the
 * screen, and compares the journal.
 */
#include "battle/appearance.h"

#include <gtest/gtest.h>

#include "battle/battle_hooks.h"
#include "battle/btSystem.h"
#include "battle/unit/player_unit.h"
#include "data/game_sections.h"
#include "interface/describe.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"

namespace {

using lines_t = std::vector<std::string>;
using ostrel::Interface::describe;

class Appearance : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    auto& hooks = ostrel::battle::BattleHooks();
    hooks.make_facade = [this](ostrel::battle::system_t&) { return screen; };
    // A unit's appearance: a log line naming the mode, then a second of play.
    hooks.present_unit = [this](ostrel::battle::system_t&, const std::shared_ptr<ostrel::battle::unit::object_t>&,
                                std::int32_t mode) {
      // The mode is the first number logged, so the journal shows it. The wait keeps its container
      // busy until the screen runs, which is what actor_busy and free_busy observe.
      auto command = screen->log(mode, 0, "appear");
      command->push(screen->wait(1.0));
      return command;
    };
    build_room(8, 6);
  }
  void TearDown() override {
    // The hooks are global and their lambdas hold this fixture's pointer, so they must go before
    // the fixture does.
    ostrel::battle::BattleHooks() = {};
    FloorTest::TearDown();
  }
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player() {
    auto p = world->make_player_unit(world_unit_args(&player_row, {3, 3}, 0x01));
    world->units[static_cast<std::int32_t>(p->serial)] = p;
    return p;
  }
  std::shared_ptr<battle_test::test_unit_t> enemy() {
    return std::make_shared<battle_test::test_unit_t>(world_unit_args(&enemy_row, {5, 4}, 0x0100));
  }
  bool actor_busy() { return !screen->actor_container()->is_idle(); }
  bool free_busy() { return !screen->container()->is_idle(); }

  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  ostrel::info::unitinf_t enemy_row = battle_test::unit_row(0x21000002);
  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
};

TEST_F(Appearance, SetUpAppearancesUseModeZeroAndLaterOnesModeTwo) {
  EXPECT_EQ(ostrel::battle::creation_mode(*world), 0);
  EXPECT_NE(ostrel::battle::present_enemy_unit(*world, enemy(), true), nullptr);
  EXPECT_TRUE(actor_busy()) << "while the floor is set up even front ones go on the first container";
  EXPECT_FALSE(free_busy());
  screen->run();

  // Dropping the token ends the set-up: creation_mode goes from 0 to 2, and a unit asked for in
  // front now goes on the free container.
  world->init_token.reset();
  EXPECT_EQ(ostrel::battle::creation_mode(*world), 2);
  ostrel::battle::present_enemy_unit(*world, enemy(), true);
  EXPECT_TRUE(free_busy()) << "in front";
  EXPECT_FALSE(actor_busy());
  screen->run();
  ostrel::battle::present_party_unit(*world, enemy());
  EXPECT_TRUE(actor_busy()) << "a chain of its own";
  screen->run();
  EXPECT_EQ(screen->journal, (lines_t{"log(0,0,\"appear\")", "wait(1)", "log(2,0,\"appear\")", "wait(1)",
                                      "log(2,0,\"appear\")", "wait(1)"}));
}

TEST_F(Appearance, WithoutADoubleThePlacementStepBuildsTheCommands) {
  ostrel::battle::BattleHooks().present_unit = nullptr;
  EXPECT_NE(ostrel::battle::present_party_unit(*world, enemy()), nullptr);
}

TEST_F(Appearance, APlayerAfterARaisedMagicPointShowsTheRaiseAQuarterSecondLater) {
  ostrel::data::set_ivalue(14, 30);
  ostrel::data::status_section().get_for_update().magic_points = 12;
  // The fraction is dropped on the way to the gauge: 25.75 is expected as 25.0 in change_hp below.
  ostrel::data::status_section().get_for_update().hit_points = 25.75;
  world->mp_raised = true;
  world->state.combined = 0x40;
  auto p = player();
  ostrel::battle::present_player(*world, p);
  EXPECT_FALSE(world->mp_raised) << "taken once";
  const lines_t first = {describe("scope", 0x40u), "make_update_marker_callback()", "wait(0.25)",
                         describe("change_hp", 25.0, p->max_hp(), 1), "refresh_party()"};
  EXPECT_EQ(screen->journal, first);
  // Advancing by exactly the 0.25 of the wait releases the raise; its 12 is the stored magic
  // points and its 30 the value of variable 14.
  screen->advance(0.25);
  lines_t all = first;
  all.insert(all.end(), {describe("make_mp_callback", 12.0, 30.0, false), "raise_effect()", "se(\"sc299\",1)"});
  EXPECT_EQ(screen->journal, all);
}

TEST_F(Appearance, PartyGaugesNeedAPlayerOrStoredPartyEntries) {
  ostrel::battle::present_player(*world, nullptr);
  EXPECT_TRUE(screen->journal.empty());
  // operator[] creates an empty entry, and its mere presence is enough for a refresh without any
  // player.
  ostrel::data::unit_entry_map()[0x01000101];
  ostrel::battle::refresh_party_gauges(*world, screen->actor_container());
  EXPECT_EQ(screen->journal, (lines_t{"refresh_party()"}));
  ostrel::battle::BattleHooks().hud_suppressed = [] { return true; };
  ostrel::battle::refresh_party_gauges(*world, screen->actor_container());
  // Still the one line from before: a suppressed HUD adds no second refresh.
  EXPECT_EQ(screen->journal.size(), 1u);
}

}  // namespace
