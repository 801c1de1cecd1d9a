/*
 * Checks one refresh pass over the watched units. Three units register themselves through watch,
 * one is destroyed, and a hook records the serials of those the refresh reaches. The pass must
 * skip the destroyed unit, remove its entry and keep the order of registration.
 */
#include "battle/logic/watched_units.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/act/order.h"
#include "battle/logic/rules_hooks.h"
#include "battle/unit/npc_unit.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

class WatchedUnits : public battle_test::BattleTest {
 protected:
  std::shared_ptr<battle_test::test_npc_t> make_npc(const ostrel::info::unitinf_t* row) {
    // Static, so the pointer handed to the unit stays valid after this function returns.
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    return std::make_shared<battle_test::test_npc_t>(
        ostrel::battle::unit::unit_args_new(nullptr, counter, row, {0, 0}, 4, 0x0100, table));
  }
};

TEST_F(WatchedUnits, TheRefreshOfWatchedUnitsDropsTheGoneAndVisitsTheRestInOrder) {
  using ostrel::battle::unit::npc_unit_t;
  // Declared before the units that receive its address, so it is destroyed after them.
  const auto row = battle_test::unit_row(1);
  std::vector<std::uint32_t> visited;
  ostrel::battle::logic::RulesHooks().concealment_change = [&visited](npc_unit_t& u, bool) {
    visited.push_back(u.serial);
    return 0;
  };
  auto a = make_npc(&row);
  auto gone = make_npc(&row);
  auto b = make_npc(&row);
  for (const auto& u : {a, gone, b}) {
    u->hidable = true;
    u->watch_state = -1;
    u->watch();
  }
  // The loop's list held copies of the pointers, but it ended with the loop, so this drops the
  // test's last reference.
  gone.reset();
  std::vector<std::shared_ptr<ostrel::battle::act::order_t>> orders;
  ostrel::battle::logic::refresh_watched_units(orders, nullptr);
  EXPECT_EQ(visited, (std::vector<std::uint32_t>{a->serial, b->serial}));
  EXPECT_EQ(ostrel::battle::unit::watch_list().size(), 2u);
}

}  // namespace
