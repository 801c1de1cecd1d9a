/*
 * Checks the callbacks that battle rules hand out: visitors that gather values from passive
 * entries, providers that count things on the floor, player actions for staying and stepping, and
 * hooks that report a unit's changes. Visitors write through references given to them and answer
 * true or false, so the tests check outputs and answers together. Change hooks come in two forms,
 * one adding suborders to a running order and one adding separate orders to a list. Several tests
 * use the global list of changed units, which they clear before counting and again when done.
 */
#include "battle/logic/battle_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/unit/unit_memory.h"
#include "battle/logic/unit_values.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "data/master_tables.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/rules_double.h"
#include "tests/support/fld_tables.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::info::passiveinf_t;

using rule_test::passive_entry;

// The gain is the smaller of b and c - current, but not below 0. Starting from 10, b = 30 and c =
// 12 give min(30, 2) = 2, while c = 9 gives -1 and so 0.
TEST(BattleCallbacks, Passive14RaisesTowardItsCeilingByAtMostItsStep) {
  const struct {
    std::int32_t a, b, c;
    double gain;
  } cases[] = {
      {5, 3, 20, 3},   // the step limits
      {5, 30, 12, 2},  // the ceiling limits
      {5, -4, 50, 0},  // a negative step adds nothing, whatever the ceiling
      {5, 3, 9, 0},    // already above the ceiling
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.b);
    // Started afresh for every case, since the visitor adds to these through references and would
    // otherwise carry one gain into the next.
    double current = 10, total = 1, floor = 7;
    EXPECT_FALSE((passive_14_visitor_t{current, total, floor})(passive_entry(c.a, c.b, c.c)));
    EXPECT_EQ(current, 10 + c.gain);
    EXPECT_EQ(total, 1 + c.gain);
    // The smaller of 7 and a = 5, even where the gain is 0: the floor does not depend on a rise.
    EXPECT_EQ(floor, 5) << "the floor keeps the smaller a in every case";
  }
}

// An entry with a = 1 needs bit 0x01 in the flags and one with a = 3 needs 0x02; a = 2 counts with
// neither. Its b must be the visitor's 7 or none. A negative value goes to low and a positive one
// to high, so -0.25 leaves high at 0.
TEST(BattleCallbacks, Passive6CountsOnlyItsAttackKindsAndElement) {
  const struct {
    std::int32_t a, b;
    std::uint8_t flags;
    float value;
    double low, high;
  } cases[] = {
      {1, entry_none, 0x01, 0.5f, 0, 0.5},  {3, 7, 0x02, -0.25f, -0.25, 0}, {1, 7, 0x02, 0.5f, 0, 0},
      {3, 8, 0x02, 0.5f, 0, 0},             {2, 7, 0x03, 0.5f, 0, 0},       {2, entry_none, 0x03, -1.0f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    double low = 0, high = 0;
    EXPECT_FALSE((passive_6_visitor_t{7, c.flags, low, high})(passive_entry(c.a, c.b, 0, 0, 0.0f, c.value)));
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

TEST(BattleCallbacks, Passive25VariantsClearOnlyTheirBits) {
  // The entry names every bit of both bytes.
  const passiveinf_t all = passive_entry(0xFFFF);
  std::uint8_t first[2] = {0xFF, 0xFF};
  passive_25_mask_t{first, true}(all);
  // 0xFF becomes 0xC5 when bits 1, 3, 4 and 5 are cleared; the second byte loses its low four
  // bits. The other variant spares bit 1 and so leaves 0xC7.
  EXPECT_EQ(first[0], 0xC5);
  EXPECT_EQ(first[1], 0xF0);
  std::uint8_t second[2] = {0xFF, 0xFF};
  passive_25_mask_t{second, false}(all);
  EXPECT_EQ(second[0], 0xC7) << "bit 1 of the first byte stays";
  EXPECT_EQ(second[1], 0xF0);
}

TEST(BattleCallbacks, LookupsWithoutAMatchLeaveTheirOutputs) {
  // The entry has a = 4, b = 9 and c = 1. Looking for 3 must miss it, and looking for 4 must hand
  // out its b.
  const passiveinf_t other = passive_entry(4, 9, 1);
  std::int32_t range = -1, use = -1;
  bool flag = true;
  EXPECT_FALSE(passive_106_visitor(3, range, flag)(other));
  EXPECT_FALSE(passive_104_visitor(3, range, flag)(other));
  EXPECT_FALSE((passive_store_t{3, use})(other));
  EXPECT_FALSE((passive_find_a_t{3})(other));
  EXPECT_EQ(range, -1);
  EXPECT_TRUE(flag);
  EXPECT_EQ(use, -1);

  EXPECT_TRUE(passive_106_visitor(4, range, flag)(other));
  EXPECT_EQ(range, 9);
  // Both look-ups read the same c = 1: 106 leaves the flag true, and 104 turns it around and gives
  // false.
  EXPECT_TRUE(flag);
  EXPECT_TRUE(passive_104_visitor(4, range, flag)(other));
  EXPECT_FALSE(flag) << "104 reports a clear c";
  EXPECT_TRUE((passive_store_t{4, use})(other));
  EXPECT_EQ(use, 9);
  EXPECT_TRUE((passive_find_a_t{4})(other));

  std::vector<std::int32_t> found;
  passive_collect_b_t collect{9, found};
  // The match is on b and the collected value is a. A match answers false as well, unlike the
  // look-ups above, so that further entries can be collected.
  EXPECT_FALSE(collect(other));
  EXPECT_FALSE(collect(passive_entry(5, 8)));
  EXPECT_EQ(found, std::vector<std::int32_t>{4});
}

TEST(BattleCallbacks, ChanceKeepsSureEntriesAndNeverTheUnset) {
  ostrel::Xorshift::xorshift_t<32> engine;
  std::vector<const passiveinf_t*> kept;
  // The chance is the sixth argument. The second entry has 0.0 there and 1.0 in the fifth, so it
  // would be kept if the wrong field were read. NaN stands for an unset chance and is not kept
  // either.
  const passiveinf_t sure = passive_entry(0, 0, 0, 0, 0.0f, 1.5f), never = passive_entry(0, 0, 0, 0, 1.0f, 0.0f),
                     unset = passive_entry(0, 0, 0, 0, 0.0f, std::numeric_limits<float>::quiet_NaN());
  passive_chance_t chance{1, kept, engine};
  EXPECT_FALSE(chance(sure));
  EXPECT_FALSE(chance(never));
  EXPECT_FALSE(chance(unset));
  EXPECT_EQ(kept, std::vector<const passiveinf_t*>{&sure});
}

class BattleCallbackWorld : public rule_test::RuleTest {};

// The first argument names a condition the unit must have and the second one it must not have; 0
// asks for nothing. The values are powers of two, so the total tells which entries counted: 1 + 2
// + 16 = 19, with 4 lacking its condition and 8 barred by the one present.
TEST_F(BattleCallbackWorld, ConditionalSumAsksForAndAgainstConditions) {
  floor("#a#\n");
  auto u = unit('a');
  afflict(*u, 0x24000005);
  double total = 0;
  conditional_sum_t sum{*u, total};
  sum(passive_entry(0, 0, 0, 0, 1.0f));
  sum(passive_entry(0x24000005, 0, 0, 0, 2.0f));
  sum(passive_entry(0x24000006, 0, 0, 0, 4.0f));
  sum(passive_entry(0, 0x24000005, 0, 0, 8.0f));
  sum(passive_entry(0x24000005, 0x24000006, 0, 0, 16.0f));
  EXPECT_EQ(total, 19.0);
}

TEST_F(BattleCallbackWorld, LevelsKeepTheHighestLevelPerSkillRow) {
  floor("#a#\n");
  // Only these two skill rows exist in the table, so 0x10000777 in the first entry has nothing to
  // match.
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88,
      {test_support::fld_record_t(88).i32(0, 0x10000001), test_support::fld_record_t(88).i32(0, 0x10000002)}));
  std::map<std::int32_t, std::int16_t> levels;
  passive_levels_t visit{levels};
  // The level is the low 16 bits of a: 0x00030005 gives 5 and 0x00010002 gives 2. The first entry
  // sets both rows to 5, the second cannot lower 0x10000001 to 2, and the third raises 0x10000002
  // to 9.
  visit(passive_entry(0x00030005, 0x10000001, 0x10000777, 0x10000002));
  visit(passive_entry(0x00010002, 0x10000001, entry_none, 0x10000002));
  visit(passive_entry(9, 0x10000002));
  EXPECT_EQ(levels, (std::map<std::int32_t, std::int16_t>{{0x10000001, 5}, {0x10000002, 9}}))
      << "a row the table lacks is passed over; none ends the entry";
}

TEST_F(BattleCallbackWorld, FriendlyUnitsCountTheUsersSide) {
  floor("#abcd#\n");
  auto a = unit('a', rule_test::valet);
  unit('b', rule_test::valet);
  auto fallen = unit('c', rule_test::valet);
  // A value of 0.5 already counts as fallen, so the third valet is left out although its value is
  // above 0.
  fallen->hp_value = 0.5;
  auto e = unit('d');
  auto providers = usage_rate_providers(*world, a);
  // The count includes the user itself: a and b make 2, and the lone unit d makes 1.
  EXPECT_EQ(providers.at("friendly-unit")(), 2u);
  EXPECT_EQ(providers.at("distance")(), 0u) << "no active player";
  EXPECT_EQ(usage_rate_providers(*world, e).at("friendly-unit")(), 1u);
}

// Both callbacks answer false even when they have added an order. The use id is set on the player
// in each case, also for a step in direction 9, which adds no order and makes no call to the
// rules.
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
  ostrel::test::rules_double_t::install(*world, rules);
  orders.clear();
  EXPECT_FALSE(step_action(p, 9)(orders, action, flick));
  EXPECT_EQ(p->get_pc().use_id, 0x10000081);
  EXPECT_TRUE(orders.empty());
  EXPECT_TRUE(rules->journal.empty());
  // Copied before the step, so that the order's target is measured from the starting cell.
  // Direction 2 adds 1 to x and leaves y.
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

namespace act = ostrel::battle::act;

using rule_test::suborders_of;

class FloorCallbacks : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#abcde#\n");
    texts({{2, 158, {"<trap> woke"}}, {2, 127, {"zone <trap><col>"}}, {2, 77, {"<unit> again"}}});
  }
  // A trap object whose trap row names the kind (the word at 20).
  std::shared_ptr<ostrel::battle::unit::ltrap_t> trap(char letter, std::int32_t kind, bool dormant) {
    // The unit's arguments point into this container, and a deque keeps earlier elements in place
    // when it grows at the end; a vector could move them and leave older traps with a stale row.
    rows_.push_back(battle_test::unit_row(0x400 + static_cast<std::int32_t>(rows_.size()), 4));
    rows_.back().weapon_mask = kind;
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    // The size is read after the push, so the first trap gets 0x20002001 and each later one the
    // next serial.
    args.serial = 0x20002000u + static_cast<std::uint32_t>(rows_.size());
    args.data = &rows_.back();
    auto t = world->make_ltrap(args, cell_of(letter), 1, dormant, ostrel::battle::unit::ltrap_t::no_count);
    world->cell_index.add(t);
    return t;
  }
  std::deque<ostrel::info::unitinf_t> rows_;
  const ostrel::info::skillinf_t use_row{};
};

// The three traps are a dormant one and a lit one of kind 4 and a lit one of kind 3. The last
// counts in neither number, although it is lit, which leaves 2 traps and 1 ignited.
TEST_F(FloorCallbacks, TrapCountsNeverLetTheLitExceedAll) {
  auto user = unit('a');
  trap('b', 4, true);
  trap('c', 4, false);
  trap('d', 3, false);
  auto providers = usage_rate_providers(*world, user);
  EXPECT_EQ(providers.at("trap")(), 2u) << "only traps of row kind 4 count";
  EXPECT_EQ(providers.at("ignited-trap")(), 1u);
}

TEST_F(FloorCallbacks, RevealWakesOnlyADormantTrapAndGoesOn) {
  auto user = unit('a');
  auto dormant = trap('b', 4, true);
  auto lit = trap('c', 4, false);
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  trap_reveal_t reveal{order};
  // The lit trap goes first, so that the empty suborder list proves it adds nothing before the
  // dormant one is woken.
  EXPECT_FALSE(reveal(*lit));
  EXPECT_TRUE(order.suborders.empty());
  EXPECT_FALSE(reveal(*dormant));
  // The trap's own mark is cleared together with the report, and this is what makes the second
  // call below do nothing.
  EXPECT_FALSE(dormant->ext);
  const auto ignite = suborders_of<act::ignite_actor_t>(order);
  ASSERT_EQ(ignite.size(), 1u);
  EXPECT_EQ(ignite[0]->serial, dormant->serial);
  EXPECT_TRUE(ignite[0]->reveal);
  EXPECT_TRUE(ignite[0]->with_sound);
  ASSERT_EQ(rule_test::timed_log_lines(order).size(), 1u);
  EXPECT_NE(rule_test::timed_log_lines(order)[0].find("8 "), std::string::npos);
  EXPECT_NE(rule_test::timed_log_lines(order)[0].find("woke"), std::string::npos);
  EXPECT_FALSE(reveal(*dormant)) << "a second call finds it awake";
  EXPECT_EQ(suborders_of<act::ignite_actor_t>(order).size(), 1u);
}

TEST_F(FloorCallbacks, ZoneObjectIsNamedInItsColour) {
  auto user = unit('a');
  auto zone = trap('b', 4, false);
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  // Answers true, where the reveal callback above answers false even for the trap it wakes.
  EXPECT_TRUE(zone_line_t{order}(*zone));
  ASSERT_EQ(rule_test::timed_log_lines(order).size(), 1u);
  EXPECT_NE(rule_test::timed_log_lines(order)[0].find("zone"), std::string::npos);
}

// The flags are shared pointers standing for two log lines that still wait. The callback swaps the
// second pointer for that of a new line, sets done and calls the listener, but only if both flags
// are true; with one of them clear it leaves everything as it was.
TEST_F(FloorCallbacks, CounterNoticeReplacesTheSecondLineOnlyWhenBothAreHeld) {
  auto user = unit('a');
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  const struct {
    bool first_held, second_held, replaced;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_held * 2 + c.second_held);
    auto first = std::make_shared<bool>(c.first_held), second = std::make_shared<bool>(c.second_held);
    // This copy keeps the old flag alive, so the new line's flag cannot be allocated at the same
    // address and the pointer comparison below stays meaningful.
    const auto old_second = second;
    bool done = false;
    int heard = 0;
    counter_notify_t{&order, *user, 77, first, second, done, [&heard] { ++heard; }}();
    EXPECT_EQ(done, c.replaced);
    EXPECT_EQ(heard, c.replaced ? 1 : 0);
    EXPECT_EQ(second != old_second, c.replaced);
    if (c.replaced) EXPECT_TRUE(*second) << "the new line waits too";
  }
  // Of the three cases just one replaces the line, so the order holds a single log line.
  EXPECT_EQ(rule_test::timed_log_lines(order).size(), 1u);
  EXPECT_EQ(push_held_line(order, ""), nullptr) << "an empty text makes no line";
  EXPECT_EQ(rule_test::timed_log_lines(order).size(), 1u);
}

TEST_F(FloorCallbacks, HolderMoveShowsRecordedUnitsAndMapsTheOthers) {
  auto user = unit('a');
  auto held = unit('b');
  auto other = unit('c');
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  // Only this unit is recorded in the order, so its move updates the target entry, while the move
  // of the other unit goes into the map of moved areas.
  order.targets.emplace_back(*held);
  changed_units().clear();
  moved_areas_t moved;
  const holder_moved_t note{&order, &moved};
  // A copy, because the unit's own area is overwritten below and the old value is needed for
  // comparison.
  const ostrel::stratum::rect_t first = other->area;
  held->area = {4, 4, 5, 5};
  note(*held, first);
  EXPECT_EQ(order.targets[0].area_after, held->area);
  EXPECT_TRUE(moved.empty());
  other->area = {5, 5, 6, 6};
  note(*other, first);
  other->area = {6, 5, 7, 6};
  // The second move of the same unit replaces only the new area. The entry then spans the whole
  // way, from the first old area to {6, 5, 7, 6}.
  note(*other, {5, 5, 6, 6});
  ASSERT_EQ(moved.count(other->serial), 1u);
  EXPECT_EQ(moved[other->serial].first, first) << "the first old area stays";
  EXPECT_EQ(moved[other->serial].second, other->area);
  // Three notes give three entries, so the unit that moved twice is listed twice.
  EXPECT_EQ(changed_units().size(), 3u);
  changed_units().clear();
}

TEST_F(FloorCallbacks, ChangeIntoTheOrderShowsLevelAuraAndHugEnd) {
  auto user = unit('a');
  auto u = unit('b', rule_test::valet);
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  order.targets.emplace_back(*u);
  const unit_change_into_order_t change{order, u};
  change.level_change({2, 0, 0}, ostrel::basic_string_t("up"));
  // An empty text still shows the level-up but writes no log line, so the two calls leave two
  // level-up suborders and one line.
  change.level_change({1, 0, 0}, ostrel::basic_string_t());
  change.aura(true);
  u->area = {3, 1, 4, 2};
  u->dir = 5;
  // Cleared at this point so that the count at the end covers the two moves and the final change,
  // which makes 3.
  changed_units().clear();
  // The area and direction are set before the call because the end of the hug takes x and
  // direction from the unit as it stands then.
  change.moved(u, true);
  change.moved(u, false);
  change.changed(false);
  EXPECT_FALSE(change.query());

  const auto levels = suborders_of<act::show_levelup_t>(order);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0]->serial, u->serial);
  EXPECT_EQ(levels[0]->levels_gained, 2);
  EXPECT_EQ(levels[0]->kind_flags, 0x02);
  EXPECT_TRUE(levels[0]->pop_flag);
  EXPECT_EQ(rule_test::timed_log_lines(order), (std::vector<std::string>{"8 up"})) << "an empty text adds no line";
  const auto auras = suborders_of<act::change_aura_so>(order);
  ASSERT_EQ(auras.size(), 1u);
  EXPECT_EQ(auras[0]->aura, 2);
  EXPECT_TRUE(auras[0]->aura_flag);
  const auto ends = suborders_of<act::end_hug_so>(order);
  ASSERT_EQ(ends.size(), 1u) << "only the flagged move ends the hug";
  EXPECT_EQ(ends[0]->x, 3);
  EXPECT_EQ(ends[0]->dir, 5);
  EXPECT_EQ(order.targets[0].area_after, u->area);
  EXPECT_EQ(changed_units().size(), 3u);
  changed_units().clear();
}

// The order of the three entries matters in both forms: first the gauge, then the look with its
// footer, then the aura. The look's first flag also sets the aura's flag, and the aura is 5 here,
// whereas the plain aura callback gives 2.
TEST_F(FloorCallbacks, AChangeOfFormShowsTheGaugeTheLookWithItsFooterAndTheSizeAura) {
  auto user = unit('a');
  auto u = unit('b', rule_test::valet);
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
  // The scope pointer may be null. The cast gives the null the same type as &scope, so that the
  // braced list has one element type.
  for (const auto* aimed : {&scope, static_cast<const std::vector<ostrel::battle::unit::unit_t*>*>(nullptr)}) {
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
    // With a scope the order lists both of its units; without one the list stays empty and force
    // is set instead.
    EXPECT_EQ(modify->units.size(), aimed ? 2u : 0u);
    const auto* aura = dynamic_cast<const act::change_aura_t*>(orders[2].get());
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->aura, 5);
  }
}

// In this form a level change adds just the log order, with no level-up order beside it. The aura,
// the text and the end of the hug thus make three orders, in the order of the calls.
TEST_F(FloorCallbacks, ChangeAsOrdersAimsAtTheScope) {
  auto u = unit('b');
  auto watcher = unit('c');
  orders_t orders;
  const std::vector<ostrel::battle::unit::unit_t*> scope{u.get(), watcher.get()};
  const unit_change_orders_t change{*world, orders, u, &scope};
  change.aura(false);
  change.level_change({1, 0, 0}, ostrel::basic_string_t("grew"));
  u->area = {2, 1, 3, 2};
  change.moved(u, true);
  ASSERT_EQ(orders.size(), 3u);
  const auto* aura = dynamic_cast<const act::change_aura_t*>(orders[0].get());
  ASSERT_NE(aura, nullptr);
  EXPECT_EQ(aura->target, u->serial);
  // The scope's pointers are turned into serials and keep their sequence.
  EXPECT_EQ(aura->units, (std::vector<std::uint32_t>{u->serial, watcher->serial}));
  EXPECT_EQ(aura->aura, 2);
  const auto* log = dynamic_cast<const act::log_t*>(orders[1].get());
  ASSERT_NE(log, nullptr);
  EXPECT_STREQ(log->text.c_str(), "grew");
  const auto* end = dynamic_cast<const act::end_hug_t*>(orders[2].get());
  ASSERT_NE(end, nullptr);
  // Taken from the area set just before the move was reported, whose x0 is 2.
  EXPECT_EQ(end->x, 2);

  const unit_change_orders_t neutral{*world, orders, unit('d', rule_test::neutral), nullptr};
  EXPECT_FALSE(neutral.fallen()) << "only valets and enemies fall by a rule of their own";
}

}  // namespace
