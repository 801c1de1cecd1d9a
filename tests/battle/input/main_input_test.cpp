/*
 * Tests that main_t passes frames on to the battle input, run on a small room with one player.
 * Each frame steps the shared frame input, moves an injected clock forward and calls the node's
 * input, so no device or real time is involved. Results are read from the node's public fields,
 * the world's values and the shared binding stacks.
 */
#include "battle/input/main_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "battle/btSystem.h"
#include "battle/input/battle_input.h"
#include "battle/world/main_node.h"
#include "battle/unit/player_unit.h"
#include "core/input_info.h"
#include "core/nodes.h"
#include "data/keycfg.h"
#include "core/frame_input.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/rules_double.h"

namespace {

// Nanoseconds reported by wired_clock. It is a global because the clock source is a plain function
// pointer and cannot carry fixture state.
std::int64_t g_wired_ns = 0;
bool wired_clock(std::int64_t& ns) {
  ns = g_wired_ns;
  return true;
}

class MainInput : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    g_wired_ns = 1'000'000'000;
    SetClockSource(&wired_clock);
    ostrel::data::KEYCFG::keycfg_t::instance().assign(ostrel::data::KEYCFG::keycfg_t{});
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) { return screen; });
    ostrel::test::rules_double_t::install_for_new_worlds(rules);
    build_room(8, 6);
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
    auto p = world->make_player_unit(world_unit_args(&player_row, {3, 3}, 0x01));
    world->units[static_cast<std::int32_t>(p->serial)] = p;
    node = std::make_unique<ostrel::battle::main_t>(*world, world->main_values);
    screen->run();  // the set-up's presentation has played
    GetTime();      // the injected clock starts counting here
    state.window_active = state.input_enabled = state.on_top = state.input_ready = true;
    state.cursor = &cursor;
    // Marking the wanted cursor read as done prevents a device read, so the positions a test
    // writes into cursor stay.
    cursor.cursor.done = cursor.cursor.wanted;
  }
  void TearDown() override {
    // The node was built on a reference to the world, so it goes before the base fixture tears
    // down.
    node.reset();
    SetClockSource(nullptr);
    FloorTest::TearDown();
  }

  // Plays one frame with exactly these keys down; a key left out counts as up, and a key listed in
  // two calls running is held rather than newly pressed.
  void frame(std::initializer_list<int> keys) {
    ostrel::input_info::reading_t now;
    for (const int k : keys) now.keys[static_cast<std::size_t>(k)] = true;
    ostrel::input_info::frame_input().step(now);
    state.input_ready = true;
    // The first frame therefore runs at 1,016,000,000 ns, past the start time set in SetUp.
    g_wired_ns += 16'000'000;  // the node is ready only after its idle deadline (0)
    node->input(state);
  }

  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
  std::unique_ptr<ostrel::battle::main_t> node;
  ostrel::input_info::input_inf_t cursor;
  ostrel::inputter::state_t state;
  std::shared_ptr<ostrel::test::rules_double_t> rules = std::make_shared<ostrel::test::rules_double_t>();
};

TEST_F(MainInput, TheMainNodeHandsItsFramesToTheBattleInput) {
  frame({0x1C});  // decide
  // The decide key became the player's strike turn, which ends the phase.
  EXPECT_FALSE(node->player_phase);
  EXPECT_TRUE(node->command_accepted);
  EXPECT_EQ(node->last_action, (ostrel::battle::main_t::last_action_t{ostrel::battle::main_t::ACTION_KIND::strike, 0}));
}

TEST_F(MainInput, ThePlayerPhaseChecksTheTurnWarningsAfterATurn) {
  world->ex_turn = 5;
  // No key is needed: the check runs in an idle frame and copies ex_turn, here 5, into
  // input_values[0].
  frame({});
  EXPECT_EQ(world->input_values[0], 5);
}

TEST_F(MainInput, TheDebugLinesSeeWhereTheMousePoints) {
  cursor.cursor.x = 12.5f;
  cursor.cursor.y = 30.5f;
  frame({});
  ASSERT_NE(node->pointing, nullptr);
  EXPECT_FLOAT_EQ(node->pointing->screen[0], 12.5f);
  EXPECT_FLOAT_EQ(node->pointing->screen[1], 30.5f);
}

TEST_F(MainInput, TheDirectionBindingsLeaveTheStacksWithTheNode) {
  frame({});
  // Checked first, so that the empty stack below proves the node's destruction removed the
  // bindings and not that they were never added.
  EXPECT_FALSE(ostrel::input_info::arrow_bindings().empty());
  node.reset();
  EXPECT_TRUE(ostrel::input_info::arrow_bindings().empty());
  EXPECT_TRUE(ostrel::input_info::diagonal_bindings().empty());
}

}  // namespace
