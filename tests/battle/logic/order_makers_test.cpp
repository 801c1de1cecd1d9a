/*
 * Checks the functions that build battle orders and sub-orders: whom each one targets, how it is
 * synchronized, and what becomes of the lists and pointers passed in. Standalone makers append to
 * an order list, the sub-order makers append to a list of their own, and others return the new
 * object to the caller. Most tests build objects and then cast them from the base class to read
 * their fields. Log orders also depend on the global show_log_serial, which the tests set and put
 * back.
 */
#include "battle/logic/order_makers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/log_serial.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using battle_test::BattleTest;
namespace act = ostrel::battle::act;
namespace logic = ostrel::battle::logic;

class OrderMakers : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    row = battle_test::unit_row(0x21000010);
    acting = make_unit(&row, {1, 1});
    changed = make_unit(&row, {2, 1});
    changed->hp_value = 4.0;
  }
  // Declared before the units because they are given its address. Members are destroyed in reverse
  // order, so the row outlives them.
  ostrel::info::unitinf_t row{};
  std::shared_ptr<battle_test::test_unit_t> acting, changed;
};

// Every standalone maker, with and without an acting unit.
TEST_F(OrderMakers, TheTargetingRuleDependsOnTheActingSlot) {
  using maker_t = void (*)(logic::order_list_t&, const ostrel::battle::unit::unit_t*,
                           const ostrel::battle::unit::unit_t&);
  // Lambdas without captures convert to one function pointer type, so makers with different extra
  // arguments can share the same checks.
  const maker_t makers[] = {
      [](auto& o, auto* a, auto& c) { logic::push_footer_order(o, a, c, "text"); },
      [](auto& o, auto* a, auto& c) { logic::push_actor_condition_order(o, a, c, {3, 1, 3}, {}); },
      [](auto& o, auto* a, auto& c) { logic::push_se_speak_order(o, a, c, "se"); },
      [](auto& o, auto* a, auto& c) { logic::push_change_hp_order(o, a, c); },
      [](auto& o, auto* a, auto& c) { logic::push_pop_hp_order(o, a, c, -3.0); },
  };
  for (const maker_t make : makers) {
    logic::order_list_t orders;
    make(orders, acting.get(), *changed);
    make(orders, nullptr, *changed);
    ASSERT_EQ(orders.size(), 2u);
    const auto* with = dynamic_cast<act::toppable_t*>(orders[0].get());
    const auto* without = dynamic_cast<act::toppable_t*>(orders[1].get());
    ASSERT_TRUE(with && without);
    // With an acting unit the order lists both serials, the acting one first, and leaves the
    // single target at 0 without sync. Without one it is the reverse: the list is empty, the
    // changed unit is the single target, and the order is synchronized.
    EXPECT_EQ(with->units, (std::vector<std::uint32_t>{acting->serial, changed->serial}));
    EXPECT_EQ(with->unit, 0u);
    EXPECT_FALSE(with->chain);
    EXPECT_FALSE(with->sync);
    EXPECT_TRUE(without->units.empty());
    EXPECT_EQ(without->unit, changed->serial);
    EXPECT_FALSE(without->chain);
    EXPECT_TRUE(without->sync);
    EXPECT_EQ(without->sync_mode, 0);
  }
}

TEST_F(OrderMakers, OrdersCarryTheirContents) {
  logic::order_list_t orders;
  std::vector<std::int32_t> ids{9, 2, 9, 5};
  logic::push_actor_condition_order(orders, nullptr, *changed, std::move(ids), {});
  // An empty source shows that the list was moved into the order and not copied.
  EXPECT_TRUE(ids.empty());
  logic::push_change_hp_order(orders, nullptr, *changed);
  ASSERT_EQ(orders.size(), 2u);
  const auto& conditions = dynamic_cast<act::actor_condition_t&>(*orders[0]);
  // The maker sorts the ids and drops repeats: 9, 2, 9, 5 becomes 2, 5, 9.
  EXPECT_EQ(conditions.conditions, (std::vector<std::int32_t>{2, 5, 9}));
  EXPECT_EQ(conditions.target, changed->serial);
  const auto& hp = dynamic_cast<act::change_hp_t&>(*orders[1]);
  EXPECT_EQ(hp.hp.after, 4.0);
  EXPECT_EQ(hp.hp.max, changed->max_hp());
}

TEST_F(OrderMakers, LogOrdersOfOneStepShareTheShowLogSerial) {
  // The serial is global, so it is saved and put back before the first expectation, leaving later
  // tests unaffected.
  const std::uint64_t saved = logic::show_log_serial;
  // The value needs more than 32 bits; a narrower group field would keep only 2 and fail the
  // comparison.
  logic::show_log_serial = 0x100000002ull;
  const auto first = logic::make_log_order("a");
  const auto second = logic::make_log_order("b");
  logic::show_log_serial = saved;
  EXPECT_EQ(first->group, 0x100000002ull);
  EXPECT_EQ(second->group, first->group);
  EXPECT_TRUE(first->units.empty());
  EXPECT_EQ(first->unit, 0u);
}

TEST_F(OrderMakers, TheLogFormsTargetAListOrOneUnit) {
  const std::uint64_t saved = logic::show_log_serial;
  logic::show_log_serial = 9;
  auto suppress = std::make_shared<bool>(false);
  std::vector<std::uint32_t> units{4, 2};
  const auto listed = logic::make_log_order(std::move(units), "a", 0.5, suppress);
  const auto plain = logic::make_log_order(std::vector<std::uint32_t>{3}, "b", 0.0);
  const auto single = logic::make_log_order(6u, "c", 1.5);
  logic::show_log_serial = saved;
  EXPECT_TRUE(units.empty());
  EXPECT_EQ(listed->units, (std::vector<std::uint32_t>{4, 2}));
  EXPECT_EQ(listed->suppress, suppress);
  EXPECT_EQ(listed->delay, 0.5);
  EXPECT_FALSE(plain->suppress);
  // The form of the argument decides, not the number of units. The list holding only 3 still
  // leaves the single target at 0 and is not synchronized, while the bare serial 6 becomes the
  // single target with sync set.
  const struct {
    const char* name;
    const act::log_t& order;
    std::uint32_t unit;
    bool sync;
  } cases[] = {{"a list with a flag", *listed, 0, false}, {"a list", *plain, 0, false}, {"one unit", *single, 6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.order.group, 9u);
    EXPECT_EQ(c.order.unit, c.unit);
    EXPECT_FALSE(c.order.chain);
    EXPECT_EQ(c.order.sync, c.sync);
    EXPECT_EQ(c.order.sync_mode, 0);
  }
}

TEST_F(OrderMakers, TheArrivalTakesItsListsOverAndKeepsOneReference) {
  changed->dir = 3;
  std::vector<std::int32_t> conditions{7, 5};
  std::vector<ostrel::Interface::aura_request_t> extras(1);
  // Of the two pointers given to the maker, one is null and the other is this one. Only the latter
  // may end up in keep, hence the expected size of 1.
  auto kept = std::make_shared<int>(2);
  const auto so = logic::make_add_actor(changed, 4.0, changed->serial, 9.0, std::move(conditions), std::move(extras),
                                        3, true, nullptr, kept);
  EXPECT_TRUE(conditions.empty());
  EXPECT_TRUE(extras.empty());
  EXPECT_EQ(so->place.unit.lock(), changed);
  EXPECT_EQ(so->place.dir, 3);
  EXPECT_EQ(so->serial, changed->serial);
  EXPECT_EQ(so->hp, 4.0);
  EXPECT_EQ(so->max_hp, 9.0);
  // The ids stay as 7, 5 here, unlike in the condition orders, whose makers sort them.
  EXPECT_EQ(so->conditions, (std::vector<std::int32_t>{7, 5})) << "kept as the unit had them";
  EXPECT_EQ(so->condition_extras.size(), 1u);
  EXPECT_EQ(so->style, 3);
  EXPECT_TRUE(so->carried_flag);
  ASSERT_EQ(so->keep.size(), 1u);
  EXPECT_EQ(so->keep[0], kept);
}

TEST_F(OrderMakers, SubOrdersAppendInCallOrder) {
  logic::suborder_list_t list;
  logic::push_change_aura_so(list, 5, 2, 0.5f, true);
  // The sub-order form tidies its ids the same way as the full order: 4, 4, 1 becomes 1, 4.
  logic::push_actor_condition_so(list, 6, {4, 4, 1}, {}, true);
  ASSERT_EQ(list.size(), 2u);
  const auto& aura = dynamic_cast<act::change_aura_so&>(*list[0]);
  EXPECT_EQ(aura.serial, 5u);
  EXPECT_EQ(aura.aura_value, 0.5f);
  const auto& conditions = dynamic_cast<act::actor_condition_so&>(*list[1]);
  EXPECT_EQ(conditions.serial, 6u);
  EXPECT_EQ(conditions.conditions, (std::vector<std::int32_t>{1, 4}));
}

TEST_F(OrderMakers, ReturnedSubOrdersTakeTheirListsAndPointersOver) {
  const ostrel::stratum::rect_t area{1, 2, 3, 4};
  const auto flash = logic::make_flash_unit_so(7, area);
  // No argument supplies the 25; the maker sets it itself, and it uses the one area for both from
  // and to.
  EXPECT_EQ(flash->singly, 25);
  EXPECT_EQ(flash->serial, 7u);
  EXPECT_EQ(flash->from, area);
  EXPECT_EQ(flash->to, area);

  std::vector<std::uint32_t> serials{3, 1};
  const auto erase = logic::make_erase_actors(std::move(serials));
  EXPECT_TRUE(serials.empty());
  EXPECT_EQ(erase->serials, (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(erase->vanish, 0);

  auto release = std::make_shared<int>(1);
  // A second reference to the same object. held is moved into the maker and must end up empty,
  // while release stays behind to identify what the sub-order now holds.
  std::shared_ptr<void> held = release;
  auto split = std::make_unique<act::split_t>();
  const auto combine = logic::make_combine(1, 2, 3, 4, 5, 6, 7, std::move(held), std::move(split));
  EXPECT_FALSE(held);
  EXPECT_FALSE(split);
  EXPECT_EQ(combine->release, release);
  ASSERT_TRUE(combine->split);
  // The arguments 1 to 7 are all different and the fields are listed in argument order, so two
  // swapped assignments in the maker would show up as a mismatch at their index.
  const std::int32_t fields[] = {static_cast<std::int32_t>(combine->unit), combine->dynamic_arg, combine->face_first,
                                 combine->face_then, static_cast<std::int32_t>(combine->partner), combine->carried,
                                 combine->dynamic_arg2};
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(fields[i], i + 1);
}

}  // namespace
