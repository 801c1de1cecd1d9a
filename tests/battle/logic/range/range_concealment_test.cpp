#include "battle/logic/range/range_concealment.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/main_node.h"
#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

namespace logic = ostrel::battle::logic;
namespace act = ostrel::battle::act;

class Concealment : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // The player, a unit 3 cells away and one 8 cells away.
    floor("############\n"
          "#p..n....f.#\n"
          "############\n");
    player = player_unit('p');
    near = enemy_unit('n');
    far = enemy_unit('f');
    for (const auto& u : {near, far}) u->hidable = true;
  }
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<ostrel::battle::unit::enemy_unit_t> near, far;
};

// Revealed within 4 cells on the first turn; a unit last seen on turn t is
// concealed on turn t + 2 at the earliest, forcing conceals at once; a unit
// without an AI record is never decided.
TEST_F(Concealment, TheDecision) {
  world->turn_number = 1;
  EXPECT_EQ(logic::concealment_change(*near, false), logic::conceal_reveal);
  EXPECT_EQ(near->get_ai().visibility_turn, 1u);
  EXPECT_EQ(logic::concealment_change(*far, false), logic::conceal_keep);
  world->turn_number = 2;
  EXPECT_EQ(logic::concealment_change(*near, false), logic::conceal_keep);
  EXPECT_EQ(logic::concealment_change(*near, true), logic::conceal_hide) << "forced";
  world->turn_number = 3;
  EXPECT_EQ(logic::concealment_change(*near, false), logic::conceal_hide);
  near->reveal_pending = true;
  EXPECT_EQ(logic::concealment_change(*near, false), logic::conceal_reveal) << "a pending reveal near the player";
  EXPECT_FALSE(near->reveal_pending);
  far->hidable = false;
  EXPECT_EQ(logic::concealment_change(*far, true), logic::conceal_keep);
}

std::int64_t idle_clock_ns = 0;
bool idle_clock(std::int64_t& ns) {
  ns = idle_clock_ns;
  return true;
}

// A player that has given no step for the waiting time counts as idle: the
// units near it are shown whatever the turn, the far ones still concealed.
TEST_F(Concealment, AnIdlePlayerSeesTheUnitsNearIt) {
  idle_clock_ns = 0;
  SetClockSource(&idle_clock);
  const auto node = ostrel::battle::make_main(*world, world, world->main_values);
  world->main_node = node;
  world->turn_number = 5;
  node->input_side.last_step_time = GetTime();
  EXPECT_FALSE(node->player_idle());
  EXPECT_EQ(logic::concealment_change(*near, false), logic::conceal_hide) << "last seen on turn 0";
  idle_clock_ns += static_cast<std::int64_t>((ostrel::battle::main_t::player_wait + 1.0) * 1e9);
  EXPECT_TRUE(node->player_idle());
  EXPECT_EQ(logic::concealment_change(*near, false), logic::conceal_reveal);
  EXPECT_EQ(near->get_ai().visibility_turn, 5u);
  EXPECT_EQ(logic::concealment_change(*far, false), logic::conceal_hide);
  node->input_side.last_step_time = GetTime();
  EXPECT_FALSE(node->player_idle()) << "a step ends the idleness";
}

// Concealing twice makes one token and one hide order holding it weakly; a
// reveal releases it with a discard, and the concealed flag follows.
TEST_F(Concealment, OneTokenPerConcealmentAndTheRevealReleasesIt) {
  logic::orders_t orders;
  logic::push_hide_unit_order(*far, orders, nullptr);
  logic::push_hide_unit_order(*far, orders, nullptr);
  ASSERT_EQ(orders.size(), 1u);
  ASSERT_NE(far->conceal_token, nullptr);
  EXPECT_EQ(far->conceal_token.use_count(), 1) << "the unit holds the only strong reference";
  EXPECT_EQ(static_cast<const act::hide_t&>(*orders[0]).token.lock(), far->conceal_token);
  EXPECT_TRUE(far->is_hidden());
  orders.clear();
  logic::push_show_unit(*far, orders, true, nullptr);
  ASSERT_EQ(orders.size(), 3u) << "the flash, its release, the conceal token's release";
  EXPECT_NE(dynamic_cast<const act::show_t*>(orders[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<const act::waited_discard_t*>(orders[1].get()), nullptr);
  EXPECT_EQ(far->conceal_token, nullptr);
  EXPECT_FALSE(far->is_hidden());
  orders.clear();
  logic::push_show_unit(*far, orders, true, nullptr);
  EXPECT_TRUE(orders.empty()) << "nothing concealed, nothing to release";
}

// Inside a use: one hides sub-order at point 7; the reveal with a flash
// shows at point 3 and releases both tokens.
TEST_F(Concealment, SubOrdersOfARunningUse) {
  const ostrel::info::skillinf_t row{};
  act::action_t order(*world, *player, row, nullptr, 0, false);
  logic::push_hide_unit_so(*near, order);
  logic::push_hide_unit_so(*near, order);
  ASSERT_EQ(order.suborders.size(), 1u);
  EXPECT_NE(dynamic_cast<const act::hides_so<7>*>(order.suborders[0].get()), nullptr);
  logic::push_show_unit_so(*near, order, true);
  ASSERT_EQ(order.suborders.size(), 4u);
  EXPECT_NE(dynamic_cast<const act::shows_so<3>*>(order.suborders[1].get()), nullptr);
  EXPECT_EQ(near->conceal_token, nullptr);
  EXPECT_FALSE(near->is_hidden());
}

// conceal_unit and reveal_unit take the unit (and its hug holder) through
// the order builders.
TEST_F(Concealment, ConcealAndRevealAUnit) {
  logic::orders_t orders;
  logic::conceal_unit(orders, *near);
  EXPECT_EQ(orders.size(), 1u);
  EXPECT_NE(near->conceal_token, nullptr);
  orders.clear();
  logic::reveal_unit(orders, *near);
  EXPECT_EQ(orders.size(), 1u);
  EXPECT_EQ(near->conceal_token, nullptr);
}

}  // namespace
