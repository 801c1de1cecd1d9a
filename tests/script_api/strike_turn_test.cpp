// One strike turn played end to end on the tiny dungeon that the scripts set
// up: the player faces an idle enemy, strikes, the enemy's phases pass, the
// turn ends, and the presentation plays the turn's orders; the screen's
// journal is kept as a golden. A strike that fells the enemy shows its
// experience in the use's order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/run_context.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/turn/turn_sequencer.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/passives.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/range_docs.h"
#include "tests/script_api/running_battle_fixture.h"
#include "tests/support/bt_texts.h"
#include "tests/support/fld_tables.h"
#include "tests/support/golden.h"

namespace script_test {
namespace {

class StrikeTurn : public RunningBattle {
 protected:
  // The enemy stands in front of the player with the HP given, which is its
  // maximum too (the rules read an HP capped at it); its row yields the
  // experience base given.
  void SetUpStrike(float exp_base, double enemy_hp) {
    ASSERT_NO_FATAL_FAILURE(PrepareStrike());
    PlacePlayer({room.x0, room.y0});
    player = world->active_player();
    ASSERT_NE(player, nullptr);
    player->dir = 2;
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    enemy_row = battle_test::unit_row(0x00000164);
    std::memcpy(enemy_row.pad4, &exp_base, sizeof exp_base);
    enemy_row.params[0] = static_cast<float>(enemy_hp);
    enemy = std::make_shared<battle_test::test_npc_t>(ostrel::battle::unit::unit_args_new(
        world, world->stratum_cell, &enemy_row, {room.x0 + 1, room.y0}, 6, 0x0100, table));
    enemy->hp_value = enemy_hp;
    world->units[static_cast<std::int32_t>(enemy->serial)] = enemy;
    world->first_turn_flag = world->second_turn_flag = false;
    ostrel::data::result_section().result = -1;
    screen->run();
    screen->journal.clear();
  }

  // The turn's orders as the rules wrote them (a use with its targets and
  // log lines), then what the screen did.
  std::string PlayTurn(const ostrel::battle::logic::orders_t& orders) {
    std::string text = "orders:\n";
    for (const auto& order : orders) {
      char line[160];
      if (const auto* use = dynamic_cast<const ostrel::battle::act::action_t*>(order.get())) {
        std::snprintf(line, sizeof line, "action(user %u, skill 0x%08x, motion 0x%08x, targets %zu)\n",
                      use->user.serial, static_cast<unsigned>(use->skill.id),
                      static_cast<unsigned>(use->motion_number), use->targets.size());
        text += line;
        for (const auto& target : use->targets) {
          const auto* hp = target.hp.get();
          std::snprintf(line, sizeof line, "  target(%u, hits %d, hp %g -> %g, damage %g)\n", target.serial,
                        target.hits, hp ? hp->before : 0.0, hp ? hp->after : 0.0, hp ? hp->amount : 0.0);
          text += line;
          if (target.doa != 0) {
            std::snprintf(line, sizeof line, "  fell(%u, state %d, kind %d)\n", target.serial, target.doa,
                          target.manner);
            text += line;
          }
        }
        for (const auto& sub : use->suborders) {
          if (const auto* log = dynamic_cast<const ostrel::battle::act::show_log_t<0>*>(sub.get()))
            text += "  line(" + std::to_string(log->timing_point) + ") " + log->text.c_str() + "\n";
          else if (const auto* up = dynamic_cast<const ostrel::battle::act::show_levelup_t*>(sub.get()))
            text += "  levelup(" + std::to_string(up->serial) + ", level " + std::to_string(up->level) + ", kind " +
                    std::to_string(up->levels_gained) + ")\n";
          else if (const auto* once = dynamic_cast<const ostrel::battle::act::singly_so*>(sub.get()))
            text += "  singly(" + std::to_string(once->singly) + ", " + std::to_string(once->serial) + ")\n";
        }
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
    return text;
  }

  ostrel::info::unitinf_t enemy_row{};
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<battle_test::test_npc_t> enemy;
};

TEST_F(StrikeTurn, ThePlayerStrikesAtAnIdleEnemyAndTheTurnPlaysAsItsGolden) {
  SetUpStrike(0.0f, 10.0);
  const std::uint32_t pc_turn = world->pc_turn;
  const std::uint32_t en_turn = world->en_turn;
  const auto orders = ostrel::battle::logic::strike_turn(*player, false);
  ASSERT_FALSE(orders.empty());
  EXPECT_NE(dynamic_cast<const ostrel::battle::act::turnend_t*>(orders.back().get()), nullptr);
  EXPECT_EQ(world->pc_turn, pc_turn + 1);
  EXPECT_EQ(world->en_turn, en_turn + 1);
  ASSERT_NE(player->level_variant().row, nullptr);
  EXPECT_EQ(player->get_pc().use_id, 0) << "the last use is cleared again when the floor turn is counted";
  test_support::expect_golden("tests/script_api/golden/strike_turn.txt", PlayTurn(orders));
}

TEST_F(StrikeTurn, AStrikeThatFellsTheEnemyGivesItsExperienceAsItsGolden) {
  test_support::put_texts({{2, 33, {"<num> experience"}}});
  SetUpStrike(6.0f, 1.0);
  const auto orders = ostrel::battle::logic::strike_turn(*player, false);
  ASSERT_FALSE(orders.empty());
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(enemy->serial)), 0u) << "the enemy fell";
  EXPECT_EQ(ostrel::data::game_sections().kill.get().count(0x00000164), 1u);
  test_support::expect_golden("tests/script_api/golden/strike_defeat.txt", PlayTurn(orders));
}

TEST_F(StrikeTurn, AFellingStrikeRaisesThePlayersLevelWithALearnedSkillAsItsGolden) {
  constexpr std::int32_t flame = 0x10000071;
  test_support::put_texts({{1, flame, {"Flame"}},
                           {2, 3, {"level <num>"}},
                           {2, 5, {"learned <skill>"}},
                           {2, 33, {"<num> experience"}},
                           {2, 275, {"<num> reward value"}}});
  // Level 2 needs 10 experience; the player's master row offers the flame
  // from level 2.
  std::vector<test_support::fld_record_t> levels;
  for (std::int32_t need : {0, 0, 10, 100}) levels.push_back(test_support::fld_record_t(12).i32(8, need));
  ASSERT_TRUE(test_support::put_fld_table("btLevel", 12, levels));
  test_support::fld_record_t master(128);
  master.i32(0, 1).i32(8, flame).i16(12, 2).i16(14, 99);
  ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
  SetUpStrike(0.0f, 10.0);
  // A real enemy in place of the plain one: its race data holds the reward
  // value granted to it; its row is worth 21 experience, 10 for the killer.
  world->units.erase(static_cast<std::int32_t>(enemy->serial));
  const float exp_base = 20.0f;
  std::memcpy(enemy_row.pad4, &exp_base, sizeof exp_base);
  ostrel::battle::unit::enemy_args_t args;
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  static_cast<ostrel::battle::unit::unit_args_t&>(args) = ostrel::battle::unit::unit_args_new(
      world, world->stratum_cell, &enemy_row, {room.x0 + 1, room.y0}, 6, 0x0100, table);
  auto fell = ostrel::battle::system_t::make_enemy_unit(args);
  fell->race_data().hp = 1.0;
  fell->race_data().reward = 25;
  fell->race_data().reward_granted = true;
  world->units[static_cast<std::int32_t>(fell->serial)] = fell;
  ostrel::data::set_ivalue(3, 0);
  ostrel::data::pc_section().level = 1;
  ostrel::data::pc_section().experience = 0;
  ostrel::battle::unit::player_status::set_hp(*player, player->max_hp());
  screen->run();
  screen->journal.clear();

  const auto orders = ostrel::battle::logic::strike_turn(*player, false);
  ASSERT_FALSE(orders.empty());
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(fell->serial)), 0u) << "the enemy fell";
  EXPECT_EQ(player->level(), 2);
  EXPECT_EQ(ostrel::data::ivalue(3), 25) << "the reward value is paid";
  test_support::expect_golden("tests/script_api/golden/strike_levelup.txt", PlayTurn(orders));
}

}  // namespace
}  // namespace script_test
