/*
 * Calls the counters that usage_rate_providers hands out by name and compares them with the units
 * and traps just placed.
 */
#include "battle/logic/effects/floor/usage_rate.h"

#include <gtest/gtest.h>

#include "battle/btSystem.h"
#include "tests/battle/support/callback_fixtures.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;

using rule_test::BattleCallbackWorld;
using rule_test::FloorCallbacks;

TEST_F(BattleCallbackWorld, FriendlyUnitsCountTheUsersSide) {
  floor("#abcd#\n");
  auto a = unit('a', rule_test::valet);
  unit('b', rule_test::valet);
  auto fallen = unit('c', rule_test::valet);
  fallen->hp_value = 0.5;
  auto e = unit('d');
  auto providers = usage_rate_providers(*world, a);
  // The asking unit counts itself, so a and b give 2; c has less than 1 HP and is left out.
  EXPECT_EQ(providers.at("friendly-unit")(), 2u);
  EXPECT_EQ(providers.at("distance")(), 0u) << "no active player";
  EXPECT_EQ(usage_rate_providers(*world, e).at("friendly-unit")(), 1u);
}

TEST_F(FloorCallbacks, TrapCountsNeverLetTheLitExceedAll) {
  auto user = unit('a');
  trap('b', 4, true);
  trap('c', 4, false);
  // If the kind were not checked, this trap would raise the first count to 3.
  trap('d', 3, false);
  auto providers = usage_rate_providers(*world, user);
  EXPECT_EQ(providers.at("trap")(), 2u) << "only traps of row kind 4 count";
  EXPECT_EQ(providers.at("ignited-trap")(), 1u);
}

}  // namespace
