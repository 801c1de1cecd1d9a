// The battle input's keys as the player's turns on the tiny dungeon that the
// scripts set up: the main node reads a decide key and a held direction,
// runs a strike turn and a move turn through the turn sequencer, and their
// orders play on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/clock.h"
#include "battle/btSystem.h"
#include "battle/world/main_node.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "core/nodes.h"
#include "data/game_sections.h"
#include "data/keycfg.h"
#include "tests/script_api/running_battle_fixture.h"
#include "tests/support/rules_double.h"

namespace script_test {
namespace {

std::int64_t g_now_ns = 0;
bool input_clock(std::int64_t& ns) {
  ns = g_now_ns;
  return true;
}

class BattleInputTurns : public RunningBattle {
 protected:
  void SetUp() override {
    RunningBattle::SetUp();
    g_now_ns = 1'000'000'000;
    SetClockSource(&input_clock);
    ostrel::data::KEYCFG::keycfg_t::instance().assign(ostrel::data::KEYCFG::keycfg_t{});
  }
  void TearDown() override {
    node.reset();
    SetClockSource(nullptr);
    RunningBattle::TearDown();
  }
  void frame(std::initializer_list<int> keys) {
    ostrel::input_info::reading_t now;
    for (const int k : keys) now.keys[static_cast<std::size_t>(k)] = true;
    ostrel::input_info::frame_input().step(now);
    state.input_ready = true;
    g_now_ns += 16'000'000;
    node->input(state);
  }
  // The turn's presentation plays out and the node takes the turns as its own.
  void settle() {
    screen->run();
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
  }
  bool journal_has(const std::string& op) const {
    return std::any_of(screen->journal.begin(), screen->journal.end(),
                       [&op](const std::string& line) { return line.rfind(op + "(", 0) == 0; });
  }

  std::shared_ptr<ostrel::battle::main_t> node;
  ostrel::inputter::state_t state;
  ostrel::input_info::input_inf_t cursor;
};

TEST_F(BattleInputTurns, ADecideKeyStrikesAndAHeldDirectionMoves) {
  ASSERT_NO_FATAL_FAILURE(PrepareStrike());
  PlacePlayer({room.x0, room.y0});
  const auto player = world->active_player();
  ASSERT_NE(player, nullptr);
  player->dir = 2;
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  ostrel::info::unitinf_t enemy_row = battle_test::unit_row(0x00000164);
  auto enemy = std::make_shared<battle_test::test_npc_t>(ostrel::battle::unit::unit_args_new(
      world, world->stratum_cell, &enemy_row, {room.x0 + 1, room.y0}, 6, 0x0100, table));
  world->units[static_cast<std::int32_t>(enemy->serial)] = enemy;
  world->first_turn_flag = world->second_turn_flag = false;
  ostrel::data::result_section().result = -1;

  node = ostrel::battle::make_main(*world, world->shared_from_this(), world->main_values);
  world->main_node = node;
  settle();
  screen->journal.clear();
  state.window_active = state.input_enabled = state.on_top = true;
  state.cursor = &cursor;
  cursor.cursor.done = cursor.cursor.wanted;

  const std::uint32_t pc_turn = world->pc_turn;
  frame({0x1C});  // decide: the plain strike at the enemy in front
  EXPECT_EQ(node->last_action, (ostrel::battle::main_t::last_action_t{ostrel::battle::main_t::ACTION_KIND::strike, 0}));
  EXPECT_EQ(world->pc_turn, pc_turn + 1);
  EXPECT_LT(enemy->hp(), 10.0) << "the strike hit";
  settle();
  frame({});
  screen->journal.clear();

  // South, away from the enemy: held until the direction arms.
  cursor.main.fire = 1;
  cursor.main.index8 = 4;
  for (int i = 0; i < 8 && node->last_action.kind != ostrel::battle::main_t::ACTION_KIND::move; ++i) frame({});
  EXPECT_EQ(node->last_action, (ostrel::battle::main_t::last_action_t{ostrel::battle::main_t::ACTION_KIND::move, 0}));
  EXPECT_EQ((ostrel::stratum::point_t{player->area.x0, player->area.y0}),
            (ostrel::stratum::point_t{room.x0, room.y0 + 1}));
  EXPECT_EQ(world->pc_turn, pc_turn + 2);
  EXPECT_TRUE(journal_has("hand_token"));
  screen->run();
  EXPECT_TRUE(journal_has("run")) << "the move played on the player's actor";
}

}  // namespace
}  // namespace script_test
