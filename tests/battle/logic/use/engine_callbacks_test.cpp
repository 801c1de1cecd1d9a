/*
 * Calls two callbacks by hand, each built on an order that the test makes itself, and reads back
 * what they left in it: suborders and timed log lines. The order is the only channel between
 * callback and checks, apart from the object's own state. The two differ in their answer, false
 * from trap_reveal_t and true from zone_line_t.
 */
#include "battle/logic/use/engine_callbacks.h"

#include <gtest/gtest.h>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/unit/object.h"
#include "tests/battle/support/callback_fixtures.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

using rule_test::FloorCallbacks;
using rule_test::suborders_of;

TEST_F(FloorCallbacks, RevealWakesOnlyADormantTrapAndGoesOn) {
  auto user = unit('a');
  auto dormant = trap('b', 4, true);
  auto lit = trap('c', 4, false);
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  trap_reveal_t reveal{order};
  // The lit trap goes first, while the order is still empty, so the suborder found later can only
  // come from the dormant one.
  EXPECT_FALSE(reveal(*lit));
  EXPECT_TRUE(order.suborders.empty());
  EXPECT_FALSE(reveal(*dormant));
  EXPECT_FALSE(dormant->ext);
  const auto ignite = suborders_of<act::ignite_actor_t>(order);
  // An assertion that stops the test, since ignite[0] is read next.
  ASSERT_EQ(ignite.size(), 1u);
  EXPECT_EQ(ignite[0]->serial, dormant->serial);
  EXPECT_TRUE(ignite[0]->reveal);
  EXPECT_TRUE(ignite[0]->with_sound);
  ASSERT_EQ(rule_test::timed_log_lines(order).size(), 1u);
  EXPECT_NE(rule_test::timed_log_lines(order)[0].find("8 "), std::string::npos);
  EXPECT_NE(rule_test::timed_log_lines(order)[0].find("woke"), std::string::npos);
  EXPECT_FALSE(reveal(*dormant)) << "a second call finds it awake";
  // Still one: the first call cleared ext, so the second added nothing.
  EXPECT_EQ(suborders_of<act::ignite_actor_t>(order).size(), 1u);
}

TEST_F(FloorCallbacks, ZoneObjectIsNamedInItsColour) {
  auto user = unit('a');
  auto zone = trap('b', 4, false);
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  EXPECT_TRUE(zone_line_t{order}(*zone));
  ASSERT_EQ(rule_test::timed_log_lines(order).size(), 1u);
  EXPECT_NE(rule_test::timed_log_lines(order)[0].find("zone"), std::string::npos);
}

}  // namespace
