/*
 * Checks that a change to a unit can be written in two forms: as suborders inside an action, or as
 * orders of their own aimed at a list of units. The first test sends the same look and footer
 * through both and expects the same three parts in the same sequence: hit points, look, aura. The
 * second calls single changes on one object, so the list grows in the order of the calls. Entries
 * are cast to the expected type, and a null result ends the test before it is read.
 */
#include "battle/logic/roster/unit_change_orders.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/condition_changes.h"
#include "tests/battle/support/callback_fixtures.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

using rule_test::FloorCallbacks;

TEST_F(FloorCallbacks, AChangeOfFormShowsTheGaugeTheLookWithItsFooterAndTheSizeAura) {
  auto user = unit('a');
  auto u = unit('b', rule_test::valet);
  // The values 1.5, true and 3 come back below as look_value, look_flag and marker; none of them
  // is zero, so a dropped one would show.
  const changed_look_t look{0x21000123, 1.5f, true, false, 3};
  act::footer_value_t footer;
  footer.text = ostrel::basic_string_t("Mask");

  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  unit_change_into_order_t{order, u}.footer(look, footer);
  ASSERT_EQ(order.suborders.size(), 3u);
  const auto* gauge = dynamic_cast<const act::show_hp_t*>(order.suborders[0].get());
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->serial, u->serial);
  EXPECT_EQ(gauge->hp, u->hp());
  const auto* shown = dynamic_cast<const act::modify_actor_s*>(order.suborders[1].get());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->look, 0x21000123);
  EXPECT_EQ(shown->look_value, 1.5f);
  EXPECT_TRUE(shown->look_flag);
  EXPECT_EQ(shown->marker, 3);
  EXPECT_STREQ(shown->footer.text.c_str(), "Mask");
  const auto* size = dynamic_cast<const act::change_aura_so*>(order.suborders[2].get());
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->aura, 5);
  EXPECT_TRUE(size->aura_flag) << "the aura follows the scaled flag";

  auto watcher = unit('c');
  const std::vector<ostrel::battle::unit::unit_t*> scope{u.get(), watcher.get()};
  // The cast gives both list elements one type; a bare nullptr beside &scope would leave the type
  // of the braced list undeducible.
  for (const auto* aimed : {&scope, static_cast<const std::vector<ostrel::battle::unit::unit_t*>*>(nullptr)}) {
    // A fresh list for each pass, so that indexes 0 to 2 hold for the scoped and the unscoped run
    // alike.
    orders_t orders;
    unit_change_orders_t{*world, orders, u, aimed}.footer(look, footer);
    ASSERT_EQ(orders.size(), 3u);
    const auto* hp = dynamic_cast<const act::change_hp_t*>(orders[0].get());
    ASSERT_NE(hp, nullptr);
    EXPECT_TRUE(hp->is_valet);
    EXPECT_FALSE(hp->is_player);
    const auto* modify = dynamic_cast<const act::modify_actor_t*>(orders[1].get());
    ASSERT_NE(modify, nullptr);
    EXPECT_EQ(modify->look, 0x21000123);
    EXPECT_STREQ(modify->footer.text.c_str(), "Mask");
    EXPECT_EQ(modify->force, aimed == nullptr) << "shown to a scope it waits for a busy actor";
    // The scope of two units arrives as two entries; a null scope leaves the list empty and sets
    // force instead.
    EXPECT_EQ(modify->units.size(), aimed ? 2u : 0u);
    const auto* aura = dynamic_cast<const act::change_aura_t*>(orders[2].get());
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->aura, 5);
  }
}

TEST_F(FloorCallbacks, ChangeAsOrdersAimsAtTheScope) {
  auto u = unit('b');
  auto watcher = unit('c');
  orders_t orders;
  const std::vector<ostrel::battle::unit::unit_t*> scope{u.get(), watcher.get()};
  const unit_change_orders_t change{*world, orders, u, &scope};
  // False gives aura 2, where the scaled look in the test above gave 5.
  change.aura(false);
  change.level_change({1, 0, 0}, ostrel::basic_string_t("grew"));
  // Set before the call to moved, whose order is expected to carry x 2, the first number of this
  // area.
  u->area = {2, 1, 3, 2};
  change.moved(u, true);
  ASSERT_EQ(orders.size(), 3u);
  const auto* aura = dynamic_cast<const act::change_aura_t*>(orders[0].get());
  ASSERT_NE(aura, nullptr);
  EXPECT_EQ(aura->target, u->serial);
  EXPECT_EQ(aura->units, (std::vector<std::uint32_t>{u->serial, watcher->serial}));
  EXPECT_EQ(aura->aura, 2);
  const auto* log = dynamic_cast<const act::log_t*>(orders[1].get());
  ASSERT_NE(log, nullptr);
  EXPECT_STREQ(log->text.c_str(), "grew");
  const auto* end = dynamic_cast<const act::end_hug_t*>(orders[2].get());
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->x, 2);

  // A null scope and a neutral unit; only the return value counts here, as the list is not looked
  // at again.
  const unit_change_orders_t neutral{*world, orders, unit('d', rule_test::neutral), nullptr};
  EXPECT_FALSE(neutral.fallen()) << "only valets and enemies fall by a rule of their own";
}

}  // namespace
