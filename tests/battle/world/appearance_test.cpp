/*
 * Checks how units are brought onto the screen, using a facade that journals each operation and
 * advances time only when told to. Presenting a unit queues its actor, gauges and conditions on
 * one of the screen's containers, and which one depends on whether the floor is still being set
 * up. The tests then look at which container is busy, or run the queue and compare the journal.
 * State in the world changes at once, while its display may wait behind a handle.
 */
#include "battle/world/appearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "battle/btSystem.h"
#include "battle/logic/roster/spawn.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/valet_unit.h"
#include "data/game_sections.h"
#include "interface/describe.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/rules_double.h"

namespace {

using lines_t = std::vector<std::string>;
using ostrel::Interface::describe;

// The screen takes a second of play to bring in a new actor, so the
// container that holds it stays busy.
class slow_actor_facade_t : public ostrel::test::facade_double_t {
 public:
  // The base facade finishes an actor without delay. The added wait is what lets a test ask which
  // container is in use, and it also explains the "wait" after each "add_actor" in the journals.
  ostrel::Interface::handle_t add_actor(std::shared_ptr<ostrel::Interface::unit_actor_init_t> init) override {
    ostrel::Interface::handle_t made = facade_double_t::add_actor(std::move(init));
    if (made) made->push(wait(1.0));
    return made;
  }
  struct status_t {
    std::int32_t data_id;
    std::int32_t mp;
    std::int32_t max_mp;
    std::uint32_t floor_number;
  };
  // Kept in a list of its own and not in the journal, so the expected journals below hold no entry
  // for the status displays.
  void make_status_drawers(std::int32_t unit_id, std::int32_t, const ostrel::Interface::status_values_t& current,
                           const ostrel::Interface::status_values_t& maximum, std::uint32_t floor) override {
    lines.push_back({unit_id, current.mp, maximum.mp, floor});
  }
  bool hud_suppressed() override { return suppress_hud; }
  std::vector<status_t> lines;
  bool suppress_hud = false;
};

class Appearance : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    // The maker is set before the room is built, so a facade requested from then on is this
    // screen. The member already exists, as it is created with the fixture.
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) { return screen; });
    // The player's sight is collected after the appearances made during the
    // run, not after those of the floor set-up.
    build_room(8, 6);
  }
  void TearDown() override {
    FloorTest::TearDown();
  }
  // Registers the player in the world, unlike enemy() below, which only makes the unit and leaves
  // any registering to the test.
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
  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<slow_actor_facade_t>();
};

// The operation names of the journal, in order.
lines_t ops(const lines_t& journal) {
  lines_t out;
  for (const std::string& line : journal) out.push_back(line.substr(0, line.find('(')));
  return out;
}

// Holding init_token means the floor is still being set up. In that phase the request for the
// front is ignored and the mode is 0; once the token is released the mode is 2 and the front
// request goes to the free container.
TEST_F(Appearance, SetUpAppearancesUseModeZeroAndLaterOnesModeTwo) {
  player();
  EXPECT_EQ(ostrel::battle::creation_mode(*world), 0);
  EXPECT_NE(ostrel::battle::present_enemy_unit(*world, enemy(), true), nullptr);
  EXPECT_TRUE(actor_busy()) << "while the floor is set up even front ones go on the first container";
  EXPECT_FALSE(free_busy());
  // Plays out the first appearance, so that a busy container later on can only be due to the next
  // one.
  screen->run();
  EXPECT_EQ(ops(screen->journal), (lines_t{"add_actor", "wait", "footer_hp", "actor_condition"})) << "no sight change while set up";

  world->init_token.reset();
  EXPECT_EQ(ostrel::battle::creation_mode(*world), 2);
  screen->journal.clear();
  ostrel::battle::present_enemy_unit(*world, enemy(), true);
  EXPECT_TRUE(free_busy()) << "in front";
  EXPECT_FALSE(actor_busy());
  screen->run();
  ostrel::battle::present_party_unit(*world, enemy());
  EXPECT_TRUE(actor_busy()) << "a chain of its own";
  screen->run();
  EXPECT_EQ(ops(screen->journal),
            (lines_t{"add_actor", "wait", "footer_hp", "actor_condition", "make_marker_blind_callback", "add_actor",
                     "wait", "footer_hp", "actor_condition"}))
      << "the player's sight mode is set once; nothing else changed";
  EXPECT_EQ(ostrel::battle::present_party_unit(*world, nullptr), nullptr);
}

// The valet id is set to 7 so that id and level differ; if the id were passed in the level's
// place, the expected panel line would not be found.
TEST_F(Appearance, ACompanionsPanelShowsItsLevel) {
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  ostrel::info::unitinf_t row = battle_test::unit_row(0x21000100);
  ostrel::battle::unit::valet_args_t args;
  static_cast<ostrel::battle::unit::unit_args_t&>(args) =
      ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, &row, {2, 2}, 4, 0x02, table);
  const auto valet = world->make_valet_unit(args);
  ASSERT_NE(valet, nullptr);
  world->units[static_cast<std::int32_t>(valet->serial)] = valet;
  // Companion 7 has no stored record: level 1.
  valet->valet_id = 7;
  ostrel::battle::present_party_unit(*world, valet);
  screen->run();
  const std::string panel = describe("add_valet_cockpit", valet->serial, valet->data_id(), std::int32_t{1}, valet->hp(),
                                     valet->max_hp(), valet->valet_extra(), valet->race_flag);
  EXPECT_NE(std::find(screen->journal.begin(), screen->journal.end(), panel), screen->journal.end())
      << "the third value is the level, not the companion id";
}

// Clearing has two halves: the condition tables are emptied immediately for both units, while the
// screen update for each waits its turn. A unit with a handle in the map waits behind that handle,
// and one without gets its own chain.
TEST_F(Appearance, EveryActingUnitHasItsConditionsClearedBehindItsOwnHandle) {
  world->init_token.reset();
  auto first = enemy(), second = enemy();
  std::uint32_t number = 0;
  for (const auto& u : {first, second}) {
    u->condition_table.emplace(0x24000001, ostrel::data::condition_entry_t{});
    world->acting_units[{number++, false}] = u;
  }
  // The second's handle waits a second; the first gets a chain of its own.
  const auto held = screen->actor_container()->push(screen->wait(1.0));
  ostrel::battle::refresh_acting_units(*world, {{second.get(), held}});
  EXPECT_TRUE(first->condition_table.empty());
  EXPECT_TRUE(second->condition_table.empty());
  const std::string cleared = describe("actor_condition", first->serial, std::vector<std::int32_t>{});
  // Three steps of 0.1 make 0.3 seconds, well short of the one-second wait, so only the first
  // unit's update may have reached the journal.
  for (int frame = 0; frame < 3; ++frame) screen->advance(0.1);
  EXPECT_EQ(screen->journal, (lines_t{"wait(1)", cleared}));
  screen->run();
  EXPECT_EQ(screen->journal.back(), describe("actor_condition", second->serial, std::vector<std::int32_t>{}));
}

// A raised magic point is shown in two stages. The stored value is already 12, so the displays
// start at 11, and the change to 12 follows after the quarter second. The maximum of 30 comes from
// the value set under 14.
TEST_F(Appearance, APlayerAfterARaisedMagicPointShowsTheRaiseAQuarterSecondLater) {
  ostrel::data::set_ivalue(14, 30);
  ostrel::data::status_section().get_for_update().magic_points = 12;
  ostrel::data::status_section().get_for_update().hit_points = 25.75;
  world->mp_raised = true;
  world->state.combined = 0x40;
  world->current_floor.floor_word = 0x00070003u;
  auto p = player();
  ostrel::battle::present_player(*world, p);
  EXPECT_FALSE(world->mp_raised) << "taken once";
  const auto& lines = std::static_pointer_cast<slow_actor_facade_t>(screen)->lines;
  ASSERT_EQ(lines.size(), 1u) << "the status displays are made straight away";
  EXPECT_EQ(lines[0].data_id, p->data_id());
  EXPECT_EQ(lines[0].mp, 11) << "one lower while the raise is still to be shown";
  // Only the low sixteen bits of the floor word are shown: 0x00070003 gives floor 3.
  EXPECT_EQ(lines[0].floor_number, 3u);
  // The stored 25.75 hit points appear as 25.0, since the display drops the fraction.
  const lines_t first = {describe("scope", 0x40u), "make_update_marker_callback()", "wait(0.25)",
                         describe("change_hp", 25.0, p->max_hp(), 1), "refresh_party()"};
  EXPECT_EQ(screen->journal, first);
  // Advances by exactly the length of the wait, so the second stage has to start when the time is
  // reached and not one frame later.
  screen->advance(0.25);
  lines_t all = first;
  all.insert(all.end(), {describe("make_mp_callback", 12.0, 30.0, false), "mp_flash(11)", "se(\"sc299\",1)"});
  EXPECT_EQ(screen->journal, all);
}

// Without a player and without stored entries there is nothing to refresh, so the journal stays
// empty.
TEST_F(Appearance, PartyGaugesNeedAPlayerOrStoredPartyEntries) {
  ostrel::battle::present_player(*world, nullptr);
  EXPECT_TRUE(screen->journal.empty());
  // Indexing creates the entry if it is absent; its mere presence is enough for the gauges to be
  // refreshed.
  ostrel::data::unit_entry_map()[0x01000101];
  ostrel::battle::refresh_party_gauges(*world, screen->actor_container());
  EXPECT_EQ(screen->journal, (lines_t{"refresh_party()"}));
  std::static_pointer_cast<slow_actor_facade_t>(screen)->suppress_hud = true;
  ostrel::battle::refresh_party_gauges(*world, screen->actor_container());
  // The one line is from the call before: a suppressed display adds nothing even though the entry
  // is still there.
  EXPECT_EQ(screen->journal.size(), 1u);
}

}  // namespace
