/*
 * Checks how a player's request becomes a turn. A key or cursor reading goes through the node's
 * input, or a test calls action_request or run_command itself; the node then runs a move, still,
 * strike or follow turn, records it as the last action and queues its orders on the recording
 * screen. The orders play when the test runs that screen, and the journal shows what they did.
 * Time comes from a clock that the tests set by hand. The remaining tests cover helpers around a
 * turn: recent presses, target choice, log orders and the walk over valets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/clock.h"
#include "battle/act/log_order.h"
#include "battle/btSystem.h"
#include "battle/input/battle_input.h"
#include "battle/log_serial.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/main_node.h"
#include "battle/unit/player_unit.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "core/nodes.h"
#include "data/btText.h"
#include "data/keycfg.h"
#include "data/passives.h"
#include "interface/describe.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/rules_double.h"
#include "tests/support/bt_texts.h"

namespace {

using ostrel::battle::command_t;
using ostrel::battle::main_t;
using kind_t = main_t::ACTION_KIND;
// Passed straight to run_command in these tests; the other turns go through action_request by
// number, 1 for move, 2 for still and 3 for strike.
constexpr ostrel::battle::logic::player_command_t::KIND follow = ostrel::battle::logic::player_command_t::KIND::follow;
using lines_t = std::vector<std::string>;

// Time stands still until a test adds to this, so limits can be checked to the nanosecond.
std::int64_t g_now_ns = 0;
bool turn_clock(std::int64_t& ns) {
  ns = g_now_ns;
  return true;
}

// A player whose passives the test sets.
class test_player_t : public ostrel::battle::unit::player_unit_t {
 public:
  using player_unit_t::player_unit_t;
  ostrel::data::passive_map_ptr passives() const override { return table; }
  // Keeps the row, enters it in the table under its kind, and frees the unit's caches so that the
  // new passive is seen at once.
  void add_passive(std::int32_t kind) {
    auto& row = rows.emplace_back();
    row.owner_id = data_id();
    row.kind = kind;
    table->emplace(kind, std::make_pair(ostrel::data::passive_t{row.owner_id, 0, &row}, 1u));
    free_caches();
  }
  ostrel::data::passive_map_ptr table = std::make_shared<ostrel::data::passive_map_t>();
  // The table's entries point into these rows. A deque keeps its elements in place when it grows
  // at the end, where a vector could move them.
  std::deque<ostrel::info::passiveinf_t> rows;
};

class MainTurns : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    g_now_ns = 1'000'000'000;
    SetClockSource(&turn_clock);
    // The two messages a refused move can show: 188 for a plain refusal, 189 when a condition is
    // behind it.
    test_support::put_texts({{0, 188, {"cannot move"}}, {0, 189, {"rooted"}}});
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) { return screen; });
    build_room(8, 6);
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
    player = std::make_shared<test_player_t>(world_unit_args(&player_row, {3, 3}, 0x01));
    player->get_log();
    world->units[static_cast<std::int32_t>(player->serial)] = player;
    node = ostrel::battle::make_main(*world, world, world->main_values);
    world->main_node = node;
    // Plays what making the node queued and then empties the journal, so a test sees nothing but
    // its own operations.
    screen->run();
    screen->journal.clear();
    GetTime();
    state.window_active = state.input_enabled = state.on_top = state.input_ready = true;
  }
  void TearDown() override {
    node.reset();
    ostrel::data::text_t::instance().reset();
    // The clock source is global; left in place, it would keep later tests on the hand-set time.
    SetClockSource(nullptr);
    FloorTest::TearDown();
  }
  // The lines of the journal that start with the operation's name.
  lines_t lines_of(const std::string& op) const {
    lines_t out;
    for (const std::string& line : screen->journal)
      if (line.rfind(op + "(", 0) == 0) out.push_back(line);
    return out;
  }
  // Makes the player stationary, so that it may not move.
  void root_player() {
    auto* data = const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(player->data));
    // Or-ing sets one bit and keeps the others in the byte. The unit sees the change without being
    // built again.
    data[0x46] |= 0x02u;
  }

  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
  std::shared_ptr<test_player_t> player;
  std::shared_ptr<main_t> node;
  ostrel::inputter::state_t state;
};

// A request is a kind and a direction. Kinds 0 and 4 run no turn and leave no trace. A move in
// direction 2 adds one to x, from (3, 3) to (4, 3). The last action's second value is 0 in all
// cases, even for a still turn with direction 4.
TEST_F(MainTurns, EachRequestKindRunsItsTurnAndLeavesItsLastAction) {
  struct case_t {
    command_t request;
    bool ran;
    main_t::last_action_t last;
    ostrel::stratum::point_t cell;
  };
  const case_t cases[] = {
      {{0, -1}, false, {}, {3, 3}},
      {{1, 2}, true, {kind_t::move, 0}, {4, 3}},
      {{2, 4}, true, {kind_t::still, 0}, {3, 3}},
      {{3, -1}, true, {kind_t::strike, 0}, {3, 3}},
      {{4, 0}, false, {}, {3, 3}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.request.kind);
    // The cases share one player and one node, so the cell, the last action and the accepted flag
    // go back to their start values each time.
    player->move_to({3, 3});
    node->last_action = {};
    node->command_accepted = false;
    state.input_ready = true;
    screen->journal.clear();
    EXPECT_EQ(node->action_request(state, c.request), c.ran);
    EXPECT_EQ(node->last_action, c.last);
    EXPECT_EQ(node->command_accepted, c.ran);
    // The finish step consumed the input of a turn; a refusal leaves it.
    EXPECT_EQ(state.input_ready, !c.ran);
    EXPECT_EQ((ostrel::stratum::point_t{player->area.x0, player->area.y0}), c.cell);
    if (!c.ran) {
      EXPECT_TRUE(screen->journal.empty());
    }
  }
}

TEST_F(MainTurns, AMoveHandsTheMovementTokenMadeOnce) {
  EXPECT_FALSE(world->movement_token);
  ASSERT_TRUE(node->action_request(state, {1, 4}));
  ASSERT_TRUE(world->movement_token);
  const auto token = world->movement_token;
  EXPECT_EQ(lines_of("hand_token").size(), 1u);
  EXPECT_EQ(player->dir, 4);
  // The first move consumed the input, so it has to be made ready again before the second.
  state.input_ready = true;
  ASSERT_TRUE(node->action_request(state, {1, 0}));
  EXPECT_EQ(world->movement_token, token) << "made once per world";
}

// The camera follows the player on every step, not only when it strikes: each
// of three steps focuses the player's figure before it runs, and the figure
// runs to the cell the player reached.
TEST_F(MainTurns, EveryStepOfThePlayerPutsTheCameraOnIt) {
  const std::string focus = ostrel::Interface::describe("make_focus_callback", player->serial);
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    state.input_ready = true;
    // Cleared on each pass, so the check below demands exactly one focus per step and not one in
    // total.
    screen->journal.clear();
    ASSERT_TRUE(node->action_request(state, {1, 2}));
    screen->run();
    EXPECT_EQ(lines_of("make_focus_callback"), lines_t{focus});
    // Direction 2 raises x by one a step, so the player passes cells 4, 5 and 6.
    EXPECT_EQ(player->area.x0, 3 + step);
  }
}

// The direction changes within the request itself, while the motion is journaled only after the
// screen has run. No movement token is handed out, since nothing moves.
TEST_F(MainTurns, AStillTurnTurnsThePlayerAndPlaysItsStill) {
  ASSERT_TRUE(node->action_request(state, {2, 6}));
  EXPECT_EQ(player->dir, 6);
  EXPECT_TRUE(lines_of("hand_token").empty());
  screen->run();
  EXPECT_EQ(lines_of("motion").size(), 1u) << "the still order played";
}

TEST_F(MainTurns, ARefusedMoveOpensItsNoticeAndPlaysNoTurn) {
  root_player();
  const auto turn = world->pc_turn;
  EXPECT_FALSE(node->action_request(state, {1, 2}));
  EXPECT_EQ(lines_of("notice_msgbox"), (lines_t{"notice_msgbox(\"cannot move\")"}));
  EXPECT_TRUE(node->is_busy()) << "the notice is one of the node's windows";
  EXPECT_EQ(world->pc_turn, turn);
  EXPECT_EQ(node->last_action, main_t::last_action_t{});

  // Static because the player's condition keeps the row's address and the player outlives this
  // test body.
  static ostrel::info::passiveinf_t row{};
  row.owner_id = 0x24000007;
  player->conditions_for_update().emplace(0, ostrel::data::condition_entry_t{0x24000007, 0, &row, nullptr, 3.0});
  screen->journal.clear();
  // The first notice is still open here. action_request does not wait for it; the refusal simply
  // opens another one, now with the condition's text.
  EXPECT_FALSE(node->action_request(state, {1, 2}));
  EXPECT_EQ(lines_of("notice_msgbox"), (lines_t{"notice_msgbox(\"rooted\")"}));
}

// The bit that forbids a move forbids a strike too, but a refused strike opens no notice.
TEST_F(MainTurns, AStrikeThePlayerMayNotMakeIsRefusedSilently) {
  root_player();
  EXPECT_FALSE(node->action_request(state, {3, -1}));
  EXPECT_TRUE(screen->journal.empty());
  EXPECT_FALSE(node->command_accepted);
}

TEST_F(MainTurns, WithoutAPlayerNothingRuns) {
  world->units.clear();
  // The fixture still holds the player, so clearing the unit map alone could leave the cache
  // pointing at a live unit.
  world->active_player_cache.reset();
  for (const std::int32_t kind : {1, 2, 3}) EXPECT_FALSE(node->action_request(state, {kind, 0}));
  EXPECT_TRUE(screen->journal.empty());
}

TEST_F(MainTurns, EveryTurnCountsTheShowLogSerialOn) {
  for (const std::int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    // New log orders take this serial as their group, so it has to grow from turn to turn. The
    // test asks for growth, not for a step of one.
    const std::uint64_t before = ostrel::battle::logic::show_log_serial;
    state.input_ready = true;
    ASSERT_TRUE(node->action_request(state, {kind, 0}));
    EXPECT_GT(ostrel::battle::logic::show_log_serial, before);
  }
  // The follow-up turn counts it on too.
  const std::uint64_t before = ostrel::battle::logic::show_log_serial;
  node->run_command(*player, state, {follow});
  EXPECT_GT(ostrel::battle::logic::show_log_serial, before);
}

TEST_F(MainTurns, AFollowTurnRecordsKindFiveAndSkipsTheFinishStep) {
  node->key_latch = true;
  // Set to false so that the true below must come from run_command. A turn through action_request
  // does the opposite and ends with the input consumed.
  state.input_ready = false;
  const auto turn = world->pc_turn;
  node->run_command(*player, state, {follow});
  EXPECT_EQ(node->last_action, (main_t::last_action_t{kind_t::follow, 0}));
  EXPECT_FALSE(node->key_latch);
  EXPECT_TRUE(state.input_ready) << "the action goes on with the pending input";
  EXPECT_NE(world->pc_turn, turn) << "a turn passed";
}

// While passive 27 is there, the flag reads as true and stays set, despite the function's name.
// Without the passive it reads as false and is cleared.
TEST_F(MainTurns, TheHeldFlagCountsOnlyWithItsPassive) {
  player->get_pc().slow_phase = true;
  player->add_passive(27);
  EXPECT_TRUE(ostrel::battle::take_held_flag(*player));
  EXPECT_TRUE(player->get_pc().slow_phase);
  player->table->clear();
  // The table was changed behind the unit's back, so its caches have to go or it may still find
  // the passive.
  player->free_caches();
  EXPECT_FALSE(ostrel::battle::take_held_flag(*player));
  EXPECT_FALSE(player->get_pc().slow_phase) << "cleared once the passive is gone";
}

TEST_F(MainTurns, ARecentPressIsKeptForThreeTenthsOfASecondAndReadOnce) {
  struct case_t {
    std::int64_t after_ns;
    std::uint16_t read;
  };
  // One nanosecond under 0.3 seconds still gives the press; one microsecond over gives 0. The
  // clock runs on from case to case, but each press is recorded at the current time, so only the
  // distance counts.
  for (const case_t& c : {case_t{299'999'999, 7}, case_t{300'001'000, 0}, case_t{0, 7}}) {
    SCOPED_TRACE(c.after_ns);
    main_t::recent_press_t press;
    press.record(7);
    g_now_ns += c.after_ns;
    EXPECT_EQ(press.take(), c.read);
    EXPECT_EQ(press.take(), 0) << "read once";
  }
}

TEST_F(MainTurns, TheNearestEntryKeepsTheFirstOfEqualDistances) {
  const auto unit_at = [this](ostrel::stratum::point_t cell) {
    return std::make_shared<battle_test::test_unit_t>(world_unit_args(&player_row, cell, 0x0100));
  };
  // Both lie one cell beyond the step beside (3, 3): equal distances.
  const std::vector<main_t::direction_entry_t> ties{{2, unit_at({5, 3})}, {6, unit_at({1, 3})}, {0, unit_at({3, 0})}};
  auto it = main_t::nearest_entry(ties, {3, 3});
  ASSERT_NE(it, ties.end());
  EXPECT_EQ(it->first, 2);
  // Distance is measured from the neighbouring cell in the entry's direction. The unit at (2, 3)
  // stands on that cell and has distance 0, the one at (6, 3) is 2 away from (4, 3), so the later
  // entry wins.
  const std::vector<main_t::direction_entry_t> nearer{{2, unit_at({6, 3})}, {6, unit_at({2, 3})}};
  EXPECT_EQ(main_t::nearest_entry(nearer, {3, 3})->first, 6);
  const std::vector<main_t::direction_entry_t> none;
  EXPECT_EQ(main_t::nearest_entry(none, {3, 3}), none.end());
}

TEST_F(MainTurns, RemoveOnCallRemovesTheNodeOnlyWhileItLives) {
  std::function<void()> slot;
  std::weak_ptr<main_t> weak = node;
  main_t::remove_on_call(slot, node);
  // With the test's and the world's references gone, the core is the last owner, and the call
  // through the slot must release it.
  node.reset();
  world->main_node.reset();
  ASSERT_FALSE(weak.expired()) << "the core still owns it";
  slot();
  EXPECT_TRUE(weak.expired());
  // The slot is still callable after the node's end because it does not keep the node alive.
  slot();  // gone: nothing to do
}

TEST_F(MainTurns, LogOrdersGoInAtThePositionUnderTheCurrentSerial) {
  main_t::orders_t orders{nullptr, nullptr};
  const auto hold = std::make_shared<main_t::log_hold_t>();
  ostrel::battle::logic::show_log_serial = 41;
  // Two lines inserted at index 1 give null, one, two, null. The returned position is 3, just past
  // the last inserted order, so a caller can go on inserting there.
  const auto after = main_t::add_log_orders({"one", "two"}, orders, orders.begin() + 1, hold);
  ASSERT_EQ(orders.size(), 4u);
  EXPECT_EQ(after, orders.begin() + 3);
  EXPECT_TRUE(hold->has_log);
  for (std::size_t i : {1u, 2u}) {
    const auto* log = dynamic_cast<const ostrel::battle::act::log_t*>(orders[i].get());
    ASSERT_NE(log, nullptr);
    // The group is the show log serial at the time of the call, set to 41 above.
    EXPECT_EQ(log->group, 41u);
    EXPECT_EQ(log->subject.lock(), hold);
  }
  EXPECT_STREQ(dynamic_cast<const ostrel::battle::act::log_t*>(orders[1].get())->text.c_str(), "one");
  const auto empty_hold = std::make_shared<main_t::log_hold_t>();
  // Without lines the position comes back unchanged and the hold is not marked as having a log.
  EXPECT_EQ(main_t::add_log_orders({}, orders, orders.begin(), empty_hold), orders.begin());
  EXPECT_FALSE(empty_hold->has_log);
}

TEST_F(MainTurns, TheValetWalkErasesGoneValetsOnlyWhenOutermost) {
  auto kept = std::make_shared<battle_test::test_unit_t>(world_unit_args(&player_row, {1, 1}, 0x0200));
  auto gone = std::make_shared<battle_test::test_unit_t>(world_unit_args(&player_row, {2, 1}, 0x0200));
  // One unit stands under two ids, so a walk visits it twice. The entry for id 2 does not keep its
  // unit alive and is empty after the reset below.
  world->valets_by_id = {{1, kept}, {2, gone}, {3, kept}};
  gone.reset();
  int visits = 0;
  std::size_t seen_inside = 0;
  world->for_each_valet([&](ostrel::battle::unit::unit_t&) {
    ++visits;
    if (visits == 1) {
      // If a nested walk erased entries, it would pull them out from under the outer walk, so
      // erasing waits until the outermost one ends.
      world->for_each_valet([](ostrel::battle::unit::unit_t&) {});
      seen_inside = world->valets_by_id.size();
    }
  });
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(seen_inside, 3u) << "a nested walk leaves the gone entry";
  EXPECT_EQ(world->valets_by_id.size(), 2u);
  // The count of running walks is back at 0, which is how the next walk knows that it is the
  // outermost.
  EXPECT_EQ(world->valet_walks, 0);

  world->for_each_valet([this](ostrel::battle::unit::unit_t& v) { ostrel::battle::show_valet_hp(*world, v); });
  EXPECT_EQ(lines_of("change_valet_hp").size(), 2u);

  kept->hp_value = 1.0;
  screen->journal.clear();
  world->for_each_valet([this](ostrel::battle::unit::unit_t& v) { ostrel::battle::heal_valet(*world, v); });
  EXPECT_EQ(kept->hp(), kept->max_hp());
  // The second visit finds the unit already at full HP and still reports it, so there are two
  // lines for one unit.
  EXPECT_EQ(lines_of("change_valet_hp").size(), 2u) << "each heal shows the HP";
}

// The battle input's keys become the player's turns: a decide key strikes,
// a held direction key moves, and their orders play on the screen.
TEST_F(MainTurns, TheBattleInputsKeysPlayAsTurns) {
  // The key configuration is one shared instance, so it is set to its defaults before keys are
  // read through it.
  ostrel::data::KEYCFG::keycfg_t::instance().assign(ostrel::data::KEYCFG::keycfg_t{});
  ostrel::input_info::input_inf_t cursor;
  cursor.cursor.done = cursor.cursor.wanted;
  state.cursor = &cursor;
  // One frame is a new key reading, the input made ready again, 16 milliseconds on the clock and
  // one call to the node's input.
  const auto frame = [&](std::initializer_list<int> keys) {
    ostrel::input_info::reading_t now;
    for (const int k : keys) now.keys[static_cast<std::size_t>(k)] = true;
    ostrel::input_info::frame_input().step(now);
    state.input_ready = true;
    g_now_ns += 16'000'000;
    node->input(state);
  };
  // Waits out the turn's presentation and lets the node catch the turns up.
  const auto settle = [&] {
    screen->run();
    // Records the counters by hand, in place of the steps that would catch the turns up, so the
    // node accepts the next request.
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
  };

  frame({0x1C});  // decide
  EXPECT_EQ(node->last_action, (main_t::last_action_t{kind_t::strike, 0}));
  settle();
  // A frame without keys releases the decide key, so it is not held into the direction part.
  frame({});
  settle();
  frame({});
  screen->journal.clear();

  // A held direction fires once its arming delay has passed.
  cursor.main.fire = 1;
  cursor.main.index8 = 2;
  // Eight frames, 128 milliseconds, are the most the arming delay may take. Stopping at the first
  // move keeps the player to a single step, so the cell below is (4, 3).
  for (int i = 0; i < 8 && node->last_action.kind != kind_t::move; ++i) frame({});
  EXPECT_EQ(node->last_action, (main_t::last_action_t{kind_t::move, 0}));
  EXPECT_EQ((ostrel::stratum::point_t{player->area.x0, player->area.y0}), (ostrel::stratum::point_t{4, 3}));
  EXPECT_EQ(lines_of("hand_token").size(), 1u);
  screen->run();
  EXPECT_FALSE(lines_of("run").empty()) << "the move order ran its actor";

}

}  // namespace
