// One strike turn played end to end on the tiny dungeon that the scripts set
// up: the player faces an idle enemy, strikes, the enemy's phases pass, the
// turn ends, and the presentation plays the turn's orders; the screen's
// journal is kept as a golden.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/logic/turn_sequencer.h"
#include "battle/unit/player_unit.h"
#include "battle/logic/unit_memory.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/passives.h"
#include "tests/support/fld_tables.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/range_docs.h"
#include "tests/script/api/running_battle_fixture.h"
#include "tests/support/golden.h"

namespace script_test {
namespace {

// Splits a turn into its two halves and records both as text. strike_turn first changes the world
// and returns the orders, which the test writes down one by one. The same orders then go to
// run_orders_now, and the screen's run fills the journal lines that follow them. The journal is
// emptied just before the strike, so set-up work stays out of the golden.
class StrikeTurn : public RunningBattle {};

TEST_F(StrikeTurn, ThePlayerStrikesAtAnIdleEnemyAndTheTurnPlaysAsItsGolden) {
  ASSERT_NO_FATAL_FAILURE(PrepareStrike());
  PlacePlayer({room.x0, room.y0});
  const auto player = world->active_player();
  ASSERT_NE(player, nullptr);
  player->dir = 2;
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  ostrel::info::unitinf_t enemy_row = battle_test::unit_row(0x00000164);
  // The enemy stands at x0 + 1, one cell beside the player at x0. Type 0x0100 puts 1 into the
  // second byte, the hostile one.
  auto enemy = std::make_shared<battle_test::test_npc_t>(ostrel::battle::unit::unit_args_new(
      world, world->stratum_cell, &enemy_row, {room.x0 + 1, room.y0}, 6, 0x0100, table));
  world->units[static_cast<std::int32_t>(enemy->serial)] = enemy;
  world->first_turn_flag = world->second_turn_flag = false;
  ostrel::data::result_section().result = -1;
  // Plays whatever the set-up has queued before the journal is cleared; left queued, it would come
  // out among the strike's lines.
  screen->run();
  screen->journal.clear();

  const std::uint32_t pc_turn = world->pc_turn;
  const std::uint32_t en_turn = world->en_turn;
  const auto orders = ostrel::battle::logic::strike_turn(*player, false);
  ASSERT_FALSE(orders.empty());
  // back() needs a filled list, which the assertion above guarantees.
  EXPECT_NE(dynamic_cast<const ostrel::battle::act::turnend_t*>(orders.back().get()), nullptr);
  // Both counters have moved before any order is presented, so counting turns belongs to the rules
  // and not to the screen.
  EXPECT_EQ(world->pc_turn, pc_turn + 1);
  EXPECT_EQ(world->en_turn, en_turn + 1);
  ASSERT_NE(player->level_variant().row, nullptr);
  EXPECT_EQ(player->get_pc().use_id, 0) << "the last use is cleared again when the floor turn is counted";

  // The turn's orders as the rules wrote them, then what the screen did.
  std::string text = "orders:\n";
  for (const auto& order : orders) {
    char line[160];
    if (const auto* use = dynamic_cast<const ostrel::battle::act::action_t*>(order.get())) {
      std::snprintf(line, sizeof line, "action(user %u, skill 0x%08x, motion 0x%08x, targets %zu)\n", use->user.serial,
                    static_cast<unsigned>(use->skill.id), static_cast<unsigned>(use->motion_number), use->targets.size());
      text += line;
      for (const auto& target : use->targets) {
        // hp may be null; such a target is written as 0 -> 0 with damage 0.
        const auto* hp = target.hp.get();
        std::snprintf(line, sizeof line, "  target(%u, hits %d, hp %g -> %g, damage %g)\n", target.serial, target.hits,
                      hp ? hp->before : 0.0, hp ? hp->after : 0.0, hp ? hp->amount : 0.0);
        text += line;
      }
      // The action's lines are already in the text. Falling through would append the buffer's last
      // line a second time.
      continue;
    } else if (const auto* end = dynamic_cast<const ostrel::battle::act::turnend_t*>(order.get()))
      std::snprintf(line, sizeof line, "turnend(%d, %d)\n", end->flag ? 1 : 0, end->reset_streak ? 1 : 0);
    else
      std::snprintf(line, sizeof line, "other\n");
    text += line;
  }
  ostrel::battle::act::run_orders_now(world->interface, orders);
  screen->run();
  text += "journal:\n";
  for (const std::string& line : screen->journal) text += line + "\n";
  test_support::expect_golden("tests/script/api/golden/strike_turn.txt", text);
}

}  // namespace
}  // namespace script_test
