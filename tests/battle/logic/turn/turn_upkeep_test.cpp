#include "battle/logic/turn/turn_upkeep.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/log_order.h"
#include "battle/act/order.h"
#include "battle/act/orders.h"
#include "battle/btSystem.h"
#include "battle/unit/unit_memory.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/xorshift.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/golden.h"

namespace {

namespace logic = ostrel::battle::logic;
namespace act = ostrel::battle::act;
using ostrel::battle::unit::unit_t;

template <class T>
std::size_t orders_of_kind(const logic::orders_t& orders) {
  std::size_t n = 0;
  for (const auto& o : orders) n += dynamic_cast<T*>(o.get()) != nullptr;
  return n;
}

std::vector<std::string> upkeep_lines(const logic::orders_t& orders) {
  std::vector<std::string> lines;
  for (const auto& o : orders)
    if (const auto* line = dynamic_cast<act::log_t*>(o.get())) lines.emplace_back(line->text.view());
  return lines;
}

class TurnUpkeep : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#########\n"
          "#a111111#\n"
          "#1b11111#\n"
          "#########\n");
  }
  // A per-turn passive entry: the key (a condition id or -3), the amount and
  // the rate of side 0 (the friendly side) and side 1 (hostile).
  template <class Unit>
  void turn_passive(Unit& u, std::int32_t kind, std::int32_t key, std::uint32_t amount, float friendly,
                    float hostile = 0.0f, std::uint32_t holders = 1) {
    ostrel::info::passiveinf_t& row = passive(u, kind, key, 0.0f, holders);
    row.args[1] = static_cast<std::int32_t>(amount);
    std::memcpy(row.pad28, &friendly, sizeof friendly);
    row.value = hostile;
  }
  logic::orders_t orders;
};

// Totals round to the nearest int, halves away from zero; a heal is at
// least 1 and a damage at most -1; 0 and NaN record nothing and build no
// order; a huge damage saturates instead of wrapping into a heal.
TEST_F(TurnUpkeep, TheRoundingTable) {
  texts({{2, 26, {"Healed <num>"}}, {2, 23, {"Hurt <num>"}}});
  auto u = unit_with_max_hp('a', rule_test::valet, 20.0);
  struct case_t {
    double total;
    std::vector<std::int32_t> amounts;
  };
  const case_t cases[] = {{-0.3, {-1}}, {0.3, {1}},  {2.5, {3}}, {-2.5, {-3}},
                          {0.0, {}},    {std::nan(""), {}}, {-1e300, {INT32_MIN}}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.total);
    logic::turn_damage_t summary;
    orders.clear();
    logic::push_turn_heal(*u, summary, orders, nullptr, c.total, 26);
    logic::push_turn_damage(*u, summary, orders, nullptr, c.total, 23, 3, 0);
    EXPECT_EQ(summary.amounts, c.amounts);
    EXPECT_EQ(orders.size(), c.amounts.size());
  }
}

// The first damage of a turn keeps its cause; a later one does not change it.
TEST_F(TurnUpkeep, TheFirstDamageKeepsItsCause) {
  auto u = unit_with_max_hp('a', rule_test::enemy, 20.0);
  logic::turn_damage_t summary;
  logic::push_turn_heal(*u, summary, orders, nullptr, 4.0, 0);
  logic::push_turn_damage(*u, summary, orders, nullptr, -2.0, 24, 1, 7);
  logic::push_turn_damage(*u, summary, orders, nullptr, -3.0, 23, 3, 0);
  EXPECT_EQ(summary.first_cause.kind, 1);
  EXPECT_EQ(summary.first_cause.value, 7);
  EXPECT_EQ(summary.total, -1);
  EXPECT_EQ(summary.amounts, (std::vector<std::int32_t>{4, -2, -3}));
  EXPECT_EQ(summary.shake, 0.05) << "poison's line shakes";
}

// The damage that sounds ("sb024") sounds only for a unit the camera shows;
// its line and amount come either way.
TEST_F(TurnUpkeep, TheSoundedDamageSoundsInTheCamerasViewOnly) {
  auto facade = std::make_shared<ostrel::test::facade_double_t>();
  world->facade = facade;
  world->interface = facade.get();
  texts({{2, 211, {"Burnt <num>"}}});
  auto u = unit_with_max_hp('a', rule_test::enemy, 20.0);
  for (const bool seen : {false, true}) {
    SCOPED_TRACE(seen);
    facade->camera_view = seen;
    orders.clear();
    logic::turn_damage_t summary;
    logic::push_turn_damage(*u, summary, orders, nullptr, -2.0, 211, 5, 0);
    EXPECT_EQ(orders_of_kind<act::se_speak_t>(orders), seen ? 1u : 0u);
    EXPECT_EQ(upkeep_lines(orders), std::vector<std::string>{"Burnt 2"});
    EXPECT_EQ(summary.amounts, std::vector<std::int32_t>{-2});
  }
}

// While a floor event runs the player's turn end builds no order and
// advances nothing.
TEST_F(TurnUpkeep, AFloorEventHoldsThePlayersTurnEnd) {
  auto player = player_unit('a');
  world->state.loss = std::make_unique<std::int32_t>(1);
  ostrel::data::dungeon_section().get().floor_event = 7;
  logic::player_turn_end(*world, orders, nullptr);
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(world->ex_turn, 0u);
  ASSERT_NE(world->state.loss, nullptr);
  ostrel::data::dungeon_section().get().floor_event = -1;
  logic::player_turn_end(*world, orders, nullptr);
  EXPECT_EQ(world->ex_turn, 1u);
  EXPECT_EQ(world->state.loss, nullptr) << "the loss ran out";
}

// Regeneration and poison by their entries, times the maximum HP; none of
// the passives, or a condition the unit lacks, gives no order at all.
TEST_F(TurnUpkeep, RegenerationAndPoisonAreSummedByCause) {
  texts({{2, 171, {"Regen <num>"}}, {2, 24, {"Poison <num>"}}});
  auto u = unit_with_max_hp('a', rule_test::valet, 20.0);
  logic::turn_damage_t quiet;
  logic::apply_turn_passives(*u, quiet, orders, nullptr, logic::turn_part_all, false);
  EXPECT_TRUE(orders.empty());
  EXPECT_FALSE(quiet.changed());

  turn_passive(*u, 23, 0x24000004, 1, 0.1f);
  turn_passive(*u, 23, 0x24000001, 1, -0.05f);
  logic::apply_turn_passives(*u, quiet, orders, nullptr, logic::turn_part_all, false);
  EXPECT_TRUE(orders.empty()) << "the unit has neither condition";

  afflict(*u, 0x24000004);
  afflict(*u, 0x24000001);
  logic::turn_damage_t summary;
  logic::apply_turn_passives(*u, summary, orders, nullptr, logic::turn_part_all, false);
  EXPECT_EQ(summary.amounts, (std::vector<std::int32_t>{2, -1}));
  EXPECT_EQ(upkeep_lines(orders), (std::vector<std::string>{"Regen 2", "Poison 1"}));
  orders.clear();
  logic::turn_damage_t skipped;
  logic::apply_turn_passives(*u, skipped, orders, nullptr, logic::turn_part_all, true);
  EXPECT_TRUE(orders.empty());

  // The same entries carried by two items each: an entry is its amount
  // times its side's rate, once.
  auto twice = unit_with_max_hp('b', rule_test::valet, 20.0);
  turn_passive(*twice, 23, 0x24000004, 1, 0.1f, 0.0f, 2);
  turn_passive(*twice, 23, 0x24000001, 1, -0.05f, 0.0f, 2);
  afflict(*twice, 0x24000004);
  afflict(*twice, 0x24000001);
  logic::turn_damage_t both;
  logic::apply_turn_passives(*twice, both, orders, nullptr, logic::turn_part_all, false);
  EXPECT_EQ(both.amounts, (std::vector<std::int32_t>{2, -1}));
}

// A regeneration says what it adds: nothing at full HP (no line, no pop-up),
// one point at one below; against a poison of the same turn it counts its
// whole amount.
TEST_F(TurnUpkeep, ARegenerationAtFullHpSaysNothing) {
  texts({{2, 171, {"Regen <num>"}}, {2, 24, {"Poison <num>"}}});
  struct case_t {
    const char* name;
    double hp;
    bool poisoned;
    std::vector<std::int32_t> amounts;
    std::vector<std::string> lines;
  } const cases[] = {
      {"full", DBL_MAX, false, {}, {}},
      {"two below full", 18.0, false, {2}, {"Regen 2"}},
      {"one below full", 19.0, false, {1}, {"Regen 1"}},
      {"full and poisoned", DBL_MAX, true, {2, -1}, {"Regen 2", "Poison 1"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    orders.clear();
    auto u = unit_with_max_hp('a', rule_test::valet, 20.0);
    u->hp_value = c.hp;
    turn_passive(*u, 23, 0x24000004, 1, 0.1f);
    afflict(*u, 0x24000004);
    if (c.poisoned) {
      turn_passive(*u, 23, 0x24000001, 1, -0.05f);
      afflict(*u, 0x24000001);
    }
    logic::turn_damage_t summary;
    logic::apply_turn_passives(*u, summary, orders, nullptr, logic::turn_part_all, false);
    EXPECT_EQ(summary.amounts, c.amounts);
    EXPECT_EQ(upkeep_lines(orders), c.lines);
  }
}

// A friendly unit at 3 HP taking 10 on a protected floor ends at 1 with the
// total -2; three amounts pop up 0.25 s apart.
TEST_F(TurnUpkeep, AProtectedFloorKeepsAFriendlyUnitAtOneHp) {
  auto u = unit_with_max_hp('a', rule_test::valet, 20.0);
  u->hp_value = 3.0;
  world->floor_settings.flags |= 0x04u;
  logic::turn_damage_t summary;
  summary.amounts = {-4, -3, -3};
  summary.total = -10;
  EXPECT_FALSE(logic::push_death_check(orders, *u, summary, nullptr));
  EXPECT_EQ(u->hp(), 1.0);
  EXPECT_EQ(summary.total, -2);
  std::vector<double> delays;
  for (const auto& o : orders)
    if (const auto* pop = dynamic_cast<act::pop_hp_t*>(o.get())) delays.push_back(pop->delay);
  EXPECT_EQ(delays, (std::vector<double>{0.0, 0.25, 0.5}));
  EXPECT_EQ(orders_of_kind<act::change_hp_t>(orders), 1u);
}

// The turn's changes start from the HP capped at the base (the maximum): a
// unit at full HP keeps the largest double as its HP, which a poison tick
// or a regeneration would never move.
TEST_F(TurnUpkeep, TheTurnsChangesStartFromTheHpCappedAtTheMaximum) {
  struct case_t {
    const char* name;
    double hp;
    std::int32_t change;
    double after;
  } const cases[] = {
      {"full, poisoned", DBL_MAX, -1, 19.0},
      {"full, regenerating", DBL_MAX, 3, 23.0},
      {"hurt, poisoned", 12.0, -1, 11.0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    orders.clear();
    auto u = unit_with_max_hp('a', rule_test::valet, 20.0);
    u->hp_value = c.hp;
    logic::turn_damage_t summary;
    summary.amounts = {c.change};
    summary.total = c.change;
    EXPECT_FALSE(logic::push_death_check(orders, *u, summary, nullptr));
    EXPECT_DOUBLE_EQ(u->hp(), c.after);
    EXPECT_EQ(orders_of_kind<act::change_hp_t>(orders), 1u);
  }
}

// An enemy brought below 1 HP leaves the world with its line and animation.
TEST_F(TurnUpkeep, AnEnemyBelowOneHpDies) {
  texts({{2, 140, {"<unit> fell"}}});
  auto u = unit_with_max_hp('a', rule_test::enemy, 20.0);
  u->hp_value = 2.0;
  logic::turn_damage_t summary;
  logic::push_turn_damage(*u, summary, orders, nullptr, -5.0, 0, 3, 0);
  EXPECT_TRUE(logic::push_death_check(orders, *u, summary, nullptr));
  EXPECT_FALSE(world->units.contains(static_cast<std::int32_t>(u->serial)));
  EXPECT_EQ(orders_of_kind<act::dead_anime_t>(orders), 1u);
  EXPECT_EQ(upkeep_lines(orders).size(), 1u);
}

// Time stop and loss end at the turn end with 1 or 0 turns left, and not
// with 2; an empty slot ends nothing.
TEST_F(TurnUpkeep, WorldStatesRunOut) {
  struct case_t {
    std::int32_t turns;
    bool ends;
  };
  for (const case_t c : {case_t{2, false}, case_t{1, true}, case_t{0, true}}) {
    SCOPED_TRACE(c.turns);
    orders.clear();
    world->state.stop_the_world = std::make_unique<ostrel::battle::system_t::state_t::stop_the_world_t>();
    world->state.stop_the_world->count = c.turns;
    world->state.loss = std::make_unique<std::int32_t>(c.turns);
    logic::push_time_stop_end(*world, orders, nullptr);
    logic::push_loss_end(*world, orders, nullptr);
    EXPECT_EQ(world->state.stop_the_world == nullptr, c.ends);
    EXPECT_EQ(world->state.loss == nullptr, c.ends);
    EXPECT_EQ(orders_of_kind<act::restore_the_world_t>(orders), c.ends ? 1u : 0u);
    EXPECT_EQ(orders_of_kind<act::show_loss_t>(orders), c.ends ? 1u : 0u);
  }
  world->state.stop_the_world.reset();
  world->state.loss.reset();
  orders.clear();
  logic::push_time_stop_end(*world, orders, nullptr);
  logic::push_loss_end(*world, orders, nullptr);
  EXPECT_TRUE(orders.empty());
}

// Bit 8 ending wins over bit 2; a flag still set ends nothing.
TEST_F(TurnUpkeep, StateFlagEndLines) {
  EXPECT_EQ(logic::state_flag_end_message(0x104, 0x000), 89);
  EXPECT_EQ(logic::state_flag_end_message(0x004, 0x000), 87);
  EXPECT_EQ(logic::state_flag_end_message(0x104, 0x100), 87);
  EXPECT_EQ(logic::state_flag_end_message(0x104, 0x104), 0);
  logic::push_state_flag_orders(*world, orders, nullptr, 0x104, 0);
  EXPECT_EQ(orders_of_kind<act::upd_marker_t>(orders), 1u);
}

// A companion's turn end without the full upkeep changes its HP but does not
// advance its conditions; an enemy dying at its own turn end gets its
// on-enemy order first.
TEST_F(TurnUpkeep, CompanionAndEnemyTurnEnds) {
  auto valet = unit_with_max_hp('a', rule_test::valet, 20.0);
  turn_passive(*valet, 23, 0x24000004, 1, 0.1f);
  afflict(*valet, 0x24000004);
  valet->hp_value = 10.0;
  const int updates = valet->updates;
  logic::valet_turn_end(*world, *valet, orders, nullptr, 1, false);
  EXPECT_EQ(valet->hp(), 12.0);
  EXPECT_EQ(valet->updates, updates) << "no advance";

  orders.clear();
  auto enemy = unit_with_max_hp('a', rule_test::enemy, 20.0);
  turn_passive(*enemy, 23, 0x24000001, 1, 0.0f, -0.5f);
  afflict(*enemy, 0x24000001);
  enemy->hp_value = 3.0;
  logic::enemy_turn_end(*world, *enemy, orders, nullptr, 1);
  ASSERT_FALSE(orders.empty());
  EXPECT_NE(dynamic_cast<act::on_enemy_t*>(orders.front().get()), nullptr);
  EXPECT_EQ(orders_of_kind<act::dead_anime_t>(orders), 1u);
}

// A companion's full upkeep and an enemy's are their step of the turn: the
// two engines of the action choice move on one step each, the countdown
// falls to 0 and the step is noted, while a resting unit's rest (passive 28)
// alternates once per upkeep. A companion's upkeep with only its HP changes
// takes no step.
TEST_F(TurnUpkeep, TheCompanionsAndEnemiesUpkeepIsTheirStep) {
  struct case_t {
    const char* name;
    std::uint32_t type;
    bool full;
    int steps;
    std::vector<std::int32_t> rests;
  };
  const case_t cases[] = {
      {"companion", rule_test::valet, true, 3, {1, 0, 1}},
      {"companion, HP changes only", rule_test::valet, false, 0, {0, 0, 0}},
      {"enemy", rule_test::enemy, true, 3, {1, 0, 1}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = std::make_shared<battle_test::test_npc_t>(world_unit_args(&unit_row(0x100 + 'b'), cell_of('b'), c.type));
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    passive(*u, 28, 1);
    logic::ai_t& ai = u->get_ai();
    ai.countdown = 2;
    ostrel::Xorshift::xorshift_t<64> act = ai.action_rng, spare = ai.spare_rng;
    std::vector<std::int32_t> rests;
    for (int turn = 0; turn < 3; ++turn) {
      if (c.type == rule_test::valet)
        logic::valet_turn_end(*world, *u, orders, nullptr, 1, c.full);
      else
        logic::enemy_turn_end(*world, *u, orders, nullptr, 1);
      rests.push_back(ai.rest_phase);
    }
    act.discard(static_cast<std::uint64_t>(c.steps));
    spare.discard(static_cast<std::uint64_t>(c.steps));
    EXPECT_EQ(ai.action_rng.state(), act.state());
    EXPECT_EQ(ai.spare_rng.state(), spare.state());
    EXPECT_EQ(ai.countdown, c.steps > 0 ? 0 : 2);
    EXPECT_EQ(ai.stepped, c.steps > 0);
    EXPECT_EQ(rests, c.rests);
    world->units.erase(static_cast<std::int32_t>(u->serial));
  }
}

}  // namespace

namespace {

using test_support::fld_record_t;
using rule_test::place_at;

// Two rooms: the enemy alone in the left one, the player in the right one.
class SleepAndWake : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("###########\n"
          "#e111#2p22#\n"
          "#1n11#2222#\n"
          "#1111#2222#\n"
          "###########\n");
    ASSERT_TRUE(test_support::put_fld_table("btCondition", 54, {fld_record_t(54).i32(0, 0x24000019)}));
    ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, {fld_record_t(48).i32(0, 0x24000019).i32(12, 50)}));
    player = player_unit('p');
    enemy = std::make_shared<battle_test::test_npc_t>(
        world_unit_args(&unit_row(0x165), cell_of('e'), rule_test::enemy));
    world->units[static_cast<std::int32_t>(enemy->serial)] = enemy;
    seed_streams(5);
  }
  void sleep_chance(float p) { passive(*enemy, 84).factor = p; }
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<battle_test::test_npc_t> enemy;
  logic::orders_t orders;
};

// Alone in its room with its chance the enemy falls asleep; it sleeps on
// while nobody stands next to it, and the player stepping next to it wakes
// it. Without the chance, or with the player in its room, it stays awake.
TEST_F(SleepAndWake, AnEnemyAloneFallsAsleepAndThePlayerNextToItWakesIt) {
  sleep_chance(0.0f);
  EXPECT_FALSE(logic::enemy_wake_check(*enemy, orders, nullptr));
  EXPECT_FALSE(enemy->find_condition(0x24000019));

  sleep_chance(1.0f);
  rule_test::place_at(*player, cell_of('n'));
  EXPECT_FALSE(logic::enemy_wake_check(*enemy, orders, nullptr)) << "the player is in its room";
  rule_test::place_at(*player, cell_of('p'));
  EXPECT_TRUE(logic::enemy_wake_check(*enemy, orders, nullptr));
  EXPECT_TRUE(enemy->find_condition(0x24000019));
  EXPECT_TRUE(logic::enemy_wake_check(*enemy, orders, nullptr)) << "nobody next to it";

  orders.clear();
  rule_test::place_at(*player, cell_of('n'));
  EXPECT_FALSE(logic::enemy_wake_check(*enemy, orders, nullptr));
  EXPECT_FALSE(enemy->find_condition(0x24000019));
}

// The skip flag still runs the passive-135 hook (here it puts the sleep on
// the enemy) but builds no order.
TEST_F(SleepAndWake, TheSkipFlagRunsOnlyThePassive135Hook) {
  passive(*enemy, 135, 0x24000019);
  logic::apply_advance_result(*enemy, orders, nullptr, true);
  EXPECT_TRUE(enemy->find_condition(0x24000019));
  EXPECT_TRUE(orders.empty());
}

// A unit next to a sleeper wakes it; the walk stops at the first that did.
TEST_F(SleepAndWake, NeighboursWakeASleeper) {
  sleep_chance(1.0f);
  ASSERT_TRUE(logic::enemy_wake_check(*enemy, orders, nullptr));
  auto far = unit('p', rule_test::valet);
  auto near = unit('n', rule_test::valet);
  EXPECT_FALSE(logic::try_wake(*far, *enemy, orders, nullptr));
  EXPECT_TRUE(logic::wake_neighbours({far, near}, *enemy, orders, nullptr));
  EXPECT_FALSE(enemy->find_condition(0x24000019));
  EXPECT_FALSE(logic::wake_neighbours({far, near}, *enemy, orders, nullptr)) << "awake already";
}

}  // namespace

namespace {

// The TP step over the rule word, the TP, the previous mark and the step
// accumulator: a negative rule word restarts everything; no step before the
// flag is set; at 0 TP the step value eats into the step counter; a rise of
// TP restarts the accumulator; every 200 points of steps TP falls by one,
// with the player's words at 10, 20 and 0.
TEST_F(TurnUpkeep, TheTpStepTable) {
  config({{3, 30}, {4, 30}});
  auto player = player_unit('a');
  struct case_t {
    const char* name;
    std::int32_t rule;
    bool stepped;
    std::int32_t tp, mark, accumulator;
    std::uint32_t floor_flags;
    std::int32_t rule_after, accumulator_after, tp_after;
    std::size_t tp_orders, speeches;
    int counter_sign;
  };
  const case_t cases[] = {
      {"a negative rule word restarts", -1, true, 10, 10, 50, 0, 1, 0, 10, 0, 0, 0},
      {"no step before the flag", 0, false, 10, 10, 50, 0, 0, 50, 10, 0, 0, 0},
      {"no TP: the step counter falls", 0, true, 0, 0, 50, 0, 0, 0, 0, 0, 0, -1},
      {"TP rose: the accumulator restarts", 0, true, 10, 5, 50, 0, 0, 0, 10, 0, 0, 1},
      {"a step adds its cost", 0, true, 10, 10, 0, 0, 0, 20, 10, 0, 0, 1},
      {"200 points take one TP", 0, true, 10, 10, 190, 0, 0, 0, 9, 1, 0, 1},
      {"down to 10: words", 0, true, 11, 11, 190, 0, 0, 0, 10, 1, 1, 1},
      {"down to 0: words", 0, true, 1, 1, 190, 0, 0, 0, 0, 1, 1, 1},
      {"a floor without TP cost", 0, true, 10, 10, 190, 0x20, 0, 190, 10, 0, 0, 1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    orders.clear();
    world->state.turn_stop = c.rule;
    player->get_pc().stepped = c.stepped;
    player->general = 0;
    ostrel::battle::unit::player_status::set_tp(c.tp);
    ostrel::data::dung2_section().first_value = c.mark;
    world->step_accumulator = c.accumulator;
    world->floor_settings.flags = c.floor_flags;
    logic::turn_damage_t summary;
    logic::player_tp_step(*player, orders, summary);
    EXPECT_EQ(world->state.turn_stop, c.rule_after);
    EXPECT_EQ(world->step_accumulator, c.accumulator_after);
    EXPECT_EQ(ostrel::battle::unit::player_status::tp(), c.tp_after);
    EXPECT_EQ(orders_of_kind<act::change_tp_t>(orders), c.tp_orders);
    EXPECT_EQ(orders_of_kind<act::speak_t>(orders), c.speeches);
    EXPECT_EQ((player->general > 0) - (player->general < 0), c.counter_sign);
    EXPECT_TRUE(player->get_pc().stepped);
  }
}

// The TP step's switches: the step-factor byte doubles the fall of the step
// counter in place of the regeneration (not in mode 2); a heavy step, the
// map's flag and the floor's cost rate raise a step's cost, never below the
// floor's minimum.
TEST_F(TurnUpkeep, TheTpStepSwitches) {
  config({{3, 30}, {100, 0.5}});
  auto player = player_unit('a');
  struct case_t {
    const char* name;
    std::uint8_t mode, factor;
    bool heavy;
    std::uint32_t map_flags;
    std::int32_t min_step;
    float rate;
    std::int32_t accumulator_after;
    std::int32_t counter;  // -1 the doubled fall, 1 the regeneration
  };
  const case_t cases[] = {
      {"plain", 0, 0, false, 0, 0, 0.0f, 20, 1},
      {"the factor byte doubles the fall", 0, 1, false, 0, 0, 0.0f, 20, -1},
      {"mode 2 keeps the regeneration", 2, 1, false, 0, 0, 0.0f, 20, 1},
      {"a heavy step", 0, 0, true, 0, 0, 0.0f, 30, 1},
      {"the map's flag", 0, 0, false, 0x400, 0, 0.0f, 30, 1},
      {"the floor's minimum", 0, 0, false, 0x400, 40, 0.0f, 40, 1},
      {"the floor's cost rate", 0, 0, false, 0, 0, 1.0f, 40, 1},
      {"both, truncated each time", 0, 0, true, 0x400, 0, 0.1f, 49, 1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    orders.clear();
    world->state.turn_stop = 0;
    world->mode_byte = c.mode;
    world->step_factor = c.factor;
    world->heavy_step = c.heavy;
    world->floor_settings.map_flags = c.map_flags;
    world->floor_settings.min_step = c.min_step;
    world->floor_settings.step_cost_rate = c.rate;
    player->get_pc().stepped = true;
    player->general = 0;
    ostrel::battle::unit::player_status::set_tp(10);
    ostrel::data::dung2_section().first_value = 10;
    world->step_accumulator = 0;
    logic::turn_damage_t summary;
    logic::player_tp_step(*player, orders, summary);
    EXPECT_EQ(world->step_accumulator, c.accumulator_after);
    EXPECT_EQ((player->general > 0) - (player->general < 0), c.counter);
  }
}

}  // namespace

namespace {

// At the player's advance a trap counting down from 1 leaves the floor with
// its line; one counting from 2 shows its footer first; the skip flag builds
// no order.
TEST_F(TurnUpkeep, TrapCountdownsAtThePlayersAdvance) {
  texts({{2, 36, {"gone"}}});
  auto player = player_unit('a');
  std::int32_t counter = 900;
  std::uint32_t serials[2] = {};
  for (std::int32_t rem : {1, 2}) {
    ostrel::battle::unit::object_args_t args{world.get(), 0, &unit_row(0x03000001), nullptr};
    args.serial = ostrel::battle::unit::make_serial(counter);
    serials[rem - 1] = args.serial;
    world->cell_index.add(world->make_ltrap(args, {2 + rem, 2}, 0, false, rem));
  }
  logic::apply_advance_result(*player, orders, nullptr, true);
  EXPECT_TRUE(orders.empty()) << "skipped";
  logic::apply_advance_result(*player, orders, nullptr, false);
  ASSERT_EQ(orders_of_kind<act::del_unit_actor_t>(orders), 1u);
  ASSERT_EQ(orders_of_kind<act::footer_t>(orders), 1u);
  for (const auto& o : orders) {
    if (const auto* erase = dynamic_cast<act::del_unit_actor_t*>(o.get())) {
      EXPECT_EQ(erase->target, serials[0]);
    }
    if (const auto* footer = dynamic_cast<act::footer_t*>(o.get())) {
      EXPECT_EQ(footer->target, serials[1]);
    }
  }
  EXPECT_EQ(upkeep_lines(orders), std::vector<std::string>{"gone"});
  orders.clear();
  logic::apply_advance_result(*player, orders, nullptr, false);
  EXPECT_EQ(orders_of_kind<act::del_unit_actor_t>(orders), 1u) << "the second one's turn";
  EXPECT_EQ(orders_of_kind<act::footer_t>(orders), 0u);
}

}  // namespace

namespace {

// The orders of a turn's ends, one line each: the order's class, its
// targets and scheduling, and what it carries.
std::string journal_line(const act::order_t& order) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(order).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(order).name();
  std::free(demangled);
  if (const auto at = name.rfind("::"); at != std::string::npos) name = name.substr(at + 2);
  std::string line = name;
  if (const auto* top = dynamic_cast<const act::toppable_t*>(&order)) {
    line += " unit=" + std::to_string(top->unit) + " units=[";
    for (std::size_t i = 0; i < top->units.size(); ++i) {
      if (i) line += ',';
      line += std::to_string(top->units[i]);
    }
    line += "]";
    line += top->chain ? " chain" : "";
    line += top->sync ? " sync" : "";
  }
  if (const auto* t = dynamic_cast<const act::has_target_t*>(&order)) line += " target=" + std::to_string(t->target);
  char figures[96];
  if (const auto* log = dynamic_cast<const act::log_t*>(&order)) line += " \"" + std::string(log->text.view()) + "\"";
  if (const auto* pop = dynamic_cast<const act::pop_hp_t*>(&order)) {
    std::snprintf(figures, sizeof figures, " amount=%g delay=%g", pop->hp.amount, pop->delay);
    line += figures;
  }
  if (const auto* change = dynamic_cast<const act::change_hp_t*>(&order)) {
    std::snprintf(figures, sizeof figures, " hp=%g/%g", change->hp.after, change->hp.max);
    line += figures;
  }
  if (const auto* marker = dynamic_cast<const act::upd_marker_t*>(&order))
    line += " marker=" + std::to_string(marker->value);
  return line;
}

// One turn's ends on the tiny floor: the player's (a trap counting down and
// a time stop running out), a companion's (regeneration and poison) and an
// enemy's (poison that fells it).
class TurnEndJournal : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#########\n"
          "#p1a1e11#\n"
          "#1111111#\n"
          "#########\n");
    texts({{1, 0x100 + 'a', {"Aide"}},
           {1, 0x100 + 'e', {"Slime"}},
           {2, 36, {"<unit> is gone"}},
           {2, 171, {"<unit> regains <num>"}},
           {2, 24, {"<unit> loses <num> to poison"}},
           {2, 140, {"<unit> fell"}},
           {2, 297, {"Time flows again"}}});
  }
  template <class Unit>
  void turn_passive(Unit& u, std::int32_t key, float friendly, float hostile) {
    ostrel::info::passiveinf_t& row = passive(u, 23, key);
    row.args[1] = 1;
    std::memcpy(row.pad28, &friendly, sizeof friendly);
    row.value = hostile;
  }
  logic::orders_t orders;
};

TEST_F(TurnEndJournal, PlayerCompanionAndEnemy) {
  auto player = player_unit('p');
  std::int32_t counter = 900;
  ostrel::battle::unit::object_args_t args{world.get(), 0, &unit_row(0x03000001), nullptr};
  args.serial = ostrel::battle::unit::make_serial(counter);
  world->cell_index.add(world->make_ltrap(args, {2, 2}, 0, false, 2));
  world->state.stop_the_world = std::make_unique<ostrel::battle::system_t::state_t::stop_the_world_t>();
  world->state.stop_the_world->count = 1;

  auto valet = unit_with_max_hp('a', rule_test::valet, 20.0);
  turn_passive(*valet, 0x24000004, 0.1f, 0.0f);
  turn_passive(*valet, 0x24000001, -0.05f, 0.0f);
  afflict(*valet, 0x24000004);
  afflict(*valet, 0x24000001);
  valet->hp_value = 10.0;

  auto enemy = unit_with_max_hp('e', rule_test::enemy, 20.0);
  turn_passive(*enemy, 0x24000001, 0.0f, -0.25f);
  afflict(*enemy, 0x24000001);
  enemy->hp_value = 4.0;

  logic::player_turn_end(*world, orders, nullptr);
  logic::valet_turn_end(*world, *valet, orders, nullptr, 1, true);
  logic::enemy_turn_end(*world, *enemy, orders, nullptr, 1);

  std::string text;
  for (const auto& order : orders) text += journal_line(*order) + "\n";
  test_support::expect_golden("tests/battle/logic/turn/golden/turn_end_journal.txt", text);
  EXPECT_EQ(valet->hp(), 11.0) << "2 regained, 1 lost";
  EXPECT_FALSE(world->units.contains(static_cast<std::int32_t>(enemy->serial)));
}

}  // namespace
