/*
 * Runs the player's stay and step actions and checks what each leaves behind. Both are built from
 * a player and a direction, then called with the order list, an action slot and a flick. In these
 * cases they return false and mark the player's use_id, 0x10000082 for stay and 0x10000081 for
 * step, even when the step pushes no order.
 */
#include "battle/logic/turn/player_actions.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/act/action.h"
#include "battle/act/orders.h"
#include "battle/btSystem.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "tests/battle/support/callback_fixtures.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/rules_double.h"

namespace {

using namespace ostrel::battle::logic;

using rule_test::BattleCallbackWorld;

TEST_F(BattleCallbackWorld, StayMarksTheLastUseAndStillsThePlayer) {
  floor("#a#\n");
  auto p = player_unit('a');
  orders_t orders;
  std::shared_ptr<ostrel::battle::act::action_t> action;
  FLICK_WEAPON flick = FLICK_WEAPON::none;
  EXPECT_FALSE(stay_action(p, 3)(orders, action, flick));
  EXPECT_EQ(p->get_pc().use_id, 0x10000082);
  ASSERT_EQ(orders.size(), 1u);
  const auto* still = dynamic_cast<const ostrel::battle::act::still_t*>(orders[0].get());
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->serial, p->serial);
  EXPECT_EQ(still->dir, 3);

  // A step in a direction is the AI's one step; 9 and above take none.
  const auto rules = std::make_shared<ostrel::test::rules_double_t>();
  // Installed before the first step call, so that the journal checked after direction 9 belongs to
  // the rules in use.
  ostrel::test::rules_double_t::install(*world, rules);
  orders.clear();
  EXPECT_FALSE(step_action(p, 9)(orders, action, flick));
  EXPECT_EQ(p->get_pc().use_id, 0x10000081);
  EXPECT_TRUE(orders.empty());
  EXPECT_TRUE(rules->journal.empty());
  // Copied before the step, because the expected cell is counted from here: direction 2 adds one
  // to x and keeps y.
  const ostrel::stratum::point_t from{p->area.x0, p->area.y0};
  EXPECT_FALSE(step_action(p, 2)(orders, action, flick));
  ASSERT_EQ(orders.size(), 1u);
  const auto* move = dynamic_cast<const ostrel::battle::act::move_t*>(orders[0].get());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->serial, p->serial);
  EXPECT_EQ(move->dir, 2);
  EXPECT_EQ(move->x, from.x + 1);
  EXPECT_EQ(move->y, from.y);
  EXPECT_TRUE(move->is_player);
}

}  // namespace
