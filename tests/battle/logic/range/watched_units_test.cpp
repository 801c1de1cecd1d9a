/*
 * Proves that refreshing the watched units skips one that has been destroyed and pushes a hide
 * order for each one left, in the order they called watch(). The fixture builds a fresh battle
 * system with a rules double around each test. The watch list is reached through a free function
 * and not through that system, so the size check at the end counts whatever is on the list.
 */
#include "battle/logic/range/watched_units.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/act/order.h"
#include "battle/act/orders.h"
#include "battle/unit/npc_unit.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/rules_double.h"

namespace {

class WatchedUnits : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    world = ostrel::battle::make_system(false, false);
    ostrel::test::rules_double_t::install(*world, rules);
  }
  void TearDown() override {
    world.reset();
    BattleTest::TearDown();
  }
  std::shared_ptr<battle_test::test_npc_t> make_npc(const ostrel::info::unitinf_t* row) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    return std::make_shared<battle_test::test_npc_t>(
        ostrel::battle::unit::unit_args_new(world.get(), counter, row, {0, 0}, 4, 0x0100, table));
  }
  std::shared_ptr<ostrel::battle::system_t> world;
  std::shared_ptr<ostrel::test::rules_double_t> rules = std::make_shared<ostrel::test::rules_double_t>();
};

TEST_F(WatchedUnits, TheRefreshOfWatchedUnitsDropsTheGoneAndVisitsTheRestInOrder) {
  const auto row = battle_test::unit_row(1);
  auto a = make_npc(&row);
  auto gone = make_npc(&row);
  auto b = make_npc(&row);
  for (const auto& u : {a, gone, b}) {
    u->hidable = true;
    u->watch_state = -1;
    u->watch();
  }
  // The braced list in the loop held copies that died with the loop, so this drops the test's last
  // reference. A watch list that owned its units would still count three.
  gone.reset();
  // Long unseen, each is concealed, in the order they asked.
  world->turn_number = 5;
  std::vector<std::shared_ptr<ostrel::battle::act::order_t>> orders;
  ostrel::battle::logic::refresh_watched_units(orders, nullptr);
  ASSERT_EQ(orders.size(), 2u);
  // The cast to a reference throws on another kind of order, which fails the test.
  EXPECT_EQ(dynamic_cast<const ostrel::battle::act::hide_t&>(*orders[0]).target, a->serial);
  EXPECT_EQ(dynamic_cast<const ostrel::battle::act::hide_t&>(*orders[1]).target, b->serial);
  EXPECT_EQ(ostrel::battle::unit::watch_list().size(), 2u);
}

}  // namespace
