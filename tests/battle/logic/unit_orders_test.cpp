/*
 * Tests the routines that build battle orders and suborders, and what an action works out while it
 * is constructed. The order makers append to a list owned by the caller and return a reference to
 * the new entry, while the push routines append to an action's own suborders. Entries are held
 * through base pointers, so the tests cast them down before reading the fields of one type. The
 * tests place their units on the same small map, drawn anew before each of them.
 */
#include "battle/logic/unit_orders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/roster/unit_change_orders.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

class UseOrders : public rule_test::RuleTest {
 protected:
  // This override replaces the base version, so the base setup has to be called by hand, and
  // before the map is drawn.
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n#a1b1c#\n#1d1e1#\n#######\n");
  }
};

// Every routine takes the unit alone, or the unit and its partner.
TEST_F(UseOrders, AUnitWithAPartnerGetsAnOrderForBoth) {
  auto a = unit('a');
  auto b = unit('b');
  using build_t = act::toppable_t& (*)(order_list_t&, const ostrel::battle::unit::unit_t&,
                                       const ostrel::battle::unit::object_t*);
  const struct {
    const char* name;
    // One function type lets a single loop drive routines with different extra arguments. The
    // lambdas capture nothing, so they convert to it, and their spelled-out return type keeps a
    // reference to the entry in the list.
    build_t build;
  } cases[] = {
      {"log", [](order_list_t& o, const ostrel::battle::unit::unit_t& u,
                 const ostrel::battle::unit::object_t* p) -> act::toppable_t& {
         return make_log_order(o, u, p, ostrel::basic_string_t("line"));
       }},
      {"level", [](order_list_t& o, const ostrel::battle::unit::unit_t& u,
                   const ostrel::battle::unit::object_t* p) -> act::toppable_t& {
         return make_change_lv_order(o, u, p, level_change_t{});
       }},
      {"singly", [](order_list_t& o, const ostrel::battle::unit::unit_t& u,
                    const ostrel::battle::unit::object_t* p) -> act::toppable_t& {
         return make_singly_order(o, u, p, 3, 4, 0.5);
       }},
      {"companion turn", [](order_list_t& o, const ostrel::battle::unit::unit_t& u,
                            const ostrel::battle::unit::object_t* p) -> act::toppable_t& {
         return make_valet_turn_order(o, u, p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    order_list_t orders;
    // This reference outlives the second build: the list holds pointers, so growing it moves those
    // and leaves the orders where they are.
    const act::toppable_t& alone = c.build(orders, *a, nullptr);
    EXPECT_EQ(alone.unit, a->serial);
    EXPECT_TRUE(alone.units.empty());
    const act::toppable_t& both = c.build(orders, *a, b.get());
    // With a partner the list names both units, the acting one first; without one it stays empty
    // and only the single unit field tells whom the order is for.
    EXPECT_EQ(both.units, (std::vector<std::uint32_t>{a->serial, b->serial}));
    ASSERT_EQ(orders.size(), 2u) << "both went into the caller's list";
    EXPECT_EQ(orders[1].get(), &both);
  }
}

TEST_F(UseOrders, LogOrdersCarryTheTextAndTheCurrentLogGroup) {
  auto a = unit('a');
  // A global that both log makers read when they build an order, so it has to be set before them.
  show_log_serial = 17;
  const ostrel::basic_string_t text("hello");
  order_list_t orders;
  const act::log_t& plain = make_plain_log_order(orders, text);
  const act::log_t& own = make_unit_log_order(orders, *a, text);
  EXPECT_EQ(plain.unit, 0u);
  EXPECT_TRUE(plain.units.empty());
  EXPECT_EQ(own.unit, a->serial);
  for (const act::log_t* log : {&plain, &own}) {
    EXPECT_EQ(log->text, text);
    EXPECT_EQ(log->group, 17u);
  }

  // Three different values show that no two arguments are swapped, and 0.5 is exact in binary, so
  // plain equality is enough for the delay.
  const auto& singly = make_singly_order(orders, *a, nullptr, 3, 4, 0.5);
  EXPECT_EQ(singly.singly, 3);
  EXPECT_EQ(singly.carried, 4);
  EXPECT_EQ(singly.delay, 0.5);
}

TEST_F(UseOrders, AShownLogLineGoesBehindTheMotion) {
  auto a = unit('a');
  ostrel::info::skillinf_t skill{};
  act::action_t order(*world, *a, skill, nullptr, 0, false);
  // The log line keeps only a weak link, so this owner must live until the lock() below for the
  // comparison to hold.
  auto link = std::make_shared<int>(0);
  ostrel::basic_string_t text("line");
  push_show_log(order, std::move(text), std::weak_ptr<void>(link));
  ASSERT_EQ(order.suborders.size(), 1u);
  const auto* line = dynamic_cast<const act::show_log_t<8>*>(order.suborders[0].get());
  // ASSERT leaves the test here if the cast failed, before the null pointer would be read.
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->timing_point, 8);
  EXPECT_EQ(line->text, ostrel::basic_string_t("line"));
  EXPECT_EQ(line->link.lock(), link);
}

TEST_F(UseOrders, CompanionFlashesSkipGoneCompanionsOnly) {
  auto a = unit('a', rule_test::valet);
  auto fallen = unit('b', rule_test::valet);
  auto gone = unit('c', rule_test::valet);
  fallen->hp_value = 0.0;
  world->acting_units[{1, false}] = a;
  world->acting_units[{2, false}] = fallen;
  world->acting_units[{3, false}] = gone;
  // The unit must leave the world's map and this test's own pointer to count as gone. The erase
  // comes first because it still reads the serial through that pointer.
  world->units.erase(static_cast<std::int32_t>(gone->serial));
  gone.reset();

  order_list_t orders;
  companion_flash_list(*world, orders);
  // Three companions were entered: the standing one and the one at 0 HP each get a flash, and the
  // gone one is passed over.
  ASSERT_EQ(orders.size(), 2u) << "HP is not asked";
  const auto* first = dynamic_cast<const act::flash_unit_t*>(orders[0].get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->unit, a->serial);
  EXPECT_EQ(first->target, a->serial);

  ostrel::info::skillinf_t skill{};
  act::action_t order(*world, *a, skill, nullptr, 0, false);
  push_companion_suborders(*world, order);
  ASSERT_EQ(order.suborders.size(), 2u);
  // The second suborder belongs to the fallen companion, which shows that this path does not ask
  // for HP either. Its flash starts from the unit's own area.
  const auto* flash = dynamic_cast<const act::flash_unit_so*>(order.suborders[1].get());
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->serial, fallen->serial);
  EXPECT_EQ(flash->from, fallen->area);
}

TEST_F(UseOrders, AConditionChangeMakesNoOrdersYet) {
  auto a = unit('a');
  afflict(*a, 0x24000007);
  order_list_t orders;
  emit_condition_change(orders, *a);
  EXPECT_TRUE(orders.empty());
}

TEST_F(UseOrders, AnOrderMadeWithoutAPlayerWatchesNothingAndListsTheStanding) {
  auto a = unit('a');
  auto fallen = unit('b');
  auto c = unit('c');
  // At 0 HP this unit drops out of the witnesses, although it is still in the world; the acting
  // unit itself is listed.
  fallen->hp_value = 0.0;
  const struct {
    const char* name;
    bool listed;
    std::vector<std::int32_t> witnesses;
  } cases[] = {
      {"flag bit 12 clear", false, {}},
      {"flag bit 12 set: the standing units", true,
       {static_cast<std::int32_t>(a->serial), static_cast<std::int32_t>(c->serial)}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Both view bits are set here, yet the view flag stays true, since hiding also needs a player
    // with passive 29.
    auto& row = skill(0x22000001).flag(0x56, 0x06);
    // Counted from byte 80, mask 0x10 in byte 81 is bit 8 + 4 = 12. The clear case runs first, so
    // it cannot inherit the bit.
    if (k.listed) row.flag(81, 0x10);
    const act::action_t order(*world, *a, row.row, nullptr, 0, false);
    EXPECT_EQ(order.focus_serial, 0);
    EXPECT_EQ(order.focus_area, (act::area_t{act::no_value, act::no_value, act::no_value, act::no_value}));
    EXPECT_TRUE(order.view_flag) << "no player, no passive 29";
    EXPECT_EQ(order.witnesses, k.witnesses);
  }
}

TEST_F(UseOrders, APlayerWithPassive29HidesTheViewOfMarkedRows) {
  auto a = unit('a');
  // The player is not the one acting: its passive decides the view of another unit's action.
  player_unit('b');
  const struct {
    const char* name;
    std::uint8_t bits;
    bool with_passive;
    bool view;
  } cases[] = {
      {"row bit 1, passive 29", 0x02, true, false},
      {"row bit 2, passive 29", 0x04, true, false},
      {"row unmarked, passive 29", 0x00, true, true},
      {"row marked, no passive", 0x06, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Nothing else in the loop takes the passive away, and the last case, with both bits set,
    // expects a visible view because it is missing.
    ostrel::data::invalidate_passives();
    if (k.with_passive) player_passive(29);
    // Either bit is enough to hide the view. The third case passes 0x00 and expects true, so bits
    // from the earlier cases must not linger in the row.
    auto& row = skill(0x22000001).flag(0x56, k.bits);
    const act::action_t order(*world, *a, row.row, nullptr, 0, false);
    EXPECT_EQ(order.view_flag, k.view);
  }
}

}  // namespace
