/*
 * Checks the callbacks that are run on passive rows and those that turn sight scopes into orders.
 * A passive visitor takes one row at a time and, when the row applies by HP fraction, condition or
 * chance, puts an id into a barred or gated set owned by the caller. The scope callbacks append
 * orders to the caller's list instead. The tests build each callback over their own locals and
 * read the results from these, so the locals have to outlive the callback.
 */
#include "battle/logic/range/rule_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/act/order.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/unit/unit_memory.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/rules_double.h"

namespace {

namespace logic = ostrel::battle::logic;
using ids = logic::id_set_t;

// The parameters differ in meaning by visitor: the HP band keeps the barred id, 40, in param1,
// whereas a condition row has the condition, 77, there and the id, 12, in param2.
ostrel::info::passiveinf_t passive_row(std::int32_t param1, std::int32_t param2, std::int32_t word24,
                                       std::int32_t word28, float value_a, float value_b) {
  return rule_test::passive_entry(param1, param2, word24, word28, value_a, value_b);
}

// Fractions above 0.25 and up to 0.5 pass. Both borders are exact in binary, so the float bounds
// and the double fraction compare without rounding.
TEST(PassiveVisitors, HpBandBarsOutsideLowExclusiveHighInclusive) {
  const struct {
    double fraction;
    bool barred;
  } cases[] = {{0.25, true}, {0.3, false}, {0.5, false}, {0.51, true}};
  const auto row = passive_row(40, 0, 0, 0, 0.25f, 0.5f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    ids barred;
    EXPECT_FALSE((logic::passive117_visitor_t{c.fraction, barred})(row));
    EXPECT_EQ(barred.count(40) == 1, c.barred);
  }
}

class RuleCallbacks : public battle_test::BattleTest {
 protected:
  void TearDown() override {
    world.reset();
    BattleTest::TearDown();
  }
  std::shared_ptr<ostrel::battle::system_t> world;
  ostrel::info::unitinf_t row = battle_test::unit_row(1);
};

// A row acts when word24, 1 for held and 0 for lacking, matches the unit's state; word28 then
// picks the set, 1 for barred and 0 for gated.
TEST_F(RuleCallbacks, ConditionRowsBarOrGateWhileTheConditionIsHeldOrLacked) {
  auto unit = make_unit(&row, {2, 2});
  const struct {
    const char* name;
    bool held;
    std::int32_t word24, word28;
    bool barred, gated;
  } cases[] = {
      {"lacked, wanted lacking, gates", false, 0, 0, false, true},
      {"lacked, wanted lacking, bars", false, 0, 1, true, false},
      {"lacked, wanted held", false, 1, 1, false, false},
      {"held, wanted held, bars", true, 1, 1, true, false},
      {"held, wanted lacking", true, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the unit, so a condition left from one would count as held in the next.
    unit->condition_table.clear();
    if (c.held) unit->condition_table.emplace(0, ostrel::data::condition_entry_t{77});
    ids barred, gated;
    logic::passive87_visitor_t visit{*unit, barred, gated};
    EXPECT_FALSE(visit(passive_row(77, 12, c.word24, c.word28, 0.0f, 0.0f)));
    EXPECT_EQ(barred.count(12) == 1, c.barred);
    EXPECT_EQ(gated.count(12) == 1, c.gated);
  }
}

TEST_F(RuleCallbacks, ChanceRowsApplyByTheGateAndDrawOncePerId) {
  auto enemy = make_unit(&row, {2, 2}, 0x0100);
  logic::engine_t seed;
  seed.set_state(0x0123456789ABCDEFull);
  logic::ai_t ai(seed, 0, 0);
  ids barred, gated;
  // The visitor refers to ai and to both sets, so setting the gate or clearing gated later on
  // takes effect without a new visitor.
  logic::passive122_visitor_t visit{*enemy, ai, barred, gated};

  // Gate clear: the row applies whatever its chance.
  visit(passive_row(5, 1, 0, 0, 0.0f, 0.0f));
  EXPECT_EQ(barred, (ids{5}));
  // Gate set (the one for other units): no chance never applies nor draws,
  // a sure chance always applies.
  ai.other_gate = true;
  const std::uint64_t before = ai.action_rng.state();
  visit(passive_row(6, 0, 0, 0, 0.0f, 0.0f));
  visit(passive_row(7, 0, 0, 0, 1.0f, 0.0f));
  EXPECT_EQ(gated, (ids{7}));
  EXPECT_EQ(ai.chance_memo, (std::map<std::int32_t, bool>{{7, true}}));
  EXPECT_EQ(ai.action_rng.state(), before);
  // An uncertain chance is drawn once; the memo fixes it for later walks.
  visit(passive_row(8, 0, 0, 0, 0.5f, 0.0f));
  ASSERT_EQ(ai.chance_memo.count(8), 1u);
  // Reading with operator[] would insert false for a missing id, hence the count check before it.
  const bool first = ai.chance_memo[8];
  const std::uint64_t drawn = ai.action_rng.state();
  EXPECT_NE(drawn, before);
  // Emptied so that an 8 found afterwards can only come from the second visit.
  gated.clear();
  visit(passive_row(8, 0, 0, 0, 0.5f, 0.0f));
  EXPECT_EQ(gated.count(8) == 1, first);
  EXPECT_EQ(ai.action_rng.state(), drawn);
  // A friendly unit reads the other gate, which is clear.
  auto friendly = make_unit(&row, {3, 2}, 0x0002);
  ids friend_barred, friend_gated;
  logic::passive122_visitor_t{*friendly, ai, friend_barred, friend_gated}(passive_row(6, 0, 0, 0, 0.0f, 0.0f));
  EXPECT_EQ(friend_gated, (ids{6}));
}

TEST_F(RuleCallbacks, SightCallbacksHandTheirArgumentsToTheOrderBuilding) {
  logic::orders_t orders;
  std::vector<std::uint32_t> serials{3};
  bool hide_variant = false;
  std::pair<std::int32_t, bool> pass_limit{4, true};
  bool force = true;
  world = ostrel::battle::make_system(false, false);
  logic::pc_t pc;
  pc.mark_word = 2;
  logic::scope_callback_t scope{orders, serials, hide_variant, pass_limit, force};
  // The scope's batch and the holders it left become orders aimed at the
  // serials; a blind player's mode 1 gives a blind marker.
  logic::scoped_t scoped;
  // The batch only points to pc, through which the call changes mark_word from 2 to 1; pc must
  // outlive the batch.
  scoped.sight_changes.marker_state = &pc;
  scoped.old_scopes.push_back(std::make_shared<std::uint32_t>(4));
  scope(std::move(scoped));
  // The batch recorded no unit, so no hides or marker order appears; the discard carries the one
  // old holder.
  ASSERT_EQ(orders.size(), 2u);
  const auto* discard = dynamic_cast<const ostrel::battle::act::discard_t*>(orders[0].get());
  ASSERT_NE(discard, nullptr);
  EXPECT_EQ(discard->objects.size(), 1u);
  EXPECT_EQ(discard->units, serials);
  const auto* blind = dynamic_cast<const ostrel::battle::act::marker_blind_t*>(orders[1].get());
  ASSERT_NE(blind, nullptr);
  EXPECT_TRUE(blind->blind);
  EXPECT_EQ(pc.mark_word, 1);
  // Cleared so that the scope order is the first and only one in the list.
  orders.clear();

  auto unit = make_unit(&row, {2, 2}, 0x0100, world.get());
  auto counter = std::make_shared<std::uint32_t>(4);
  // The unit's scope is one scope order holding the counter weakly.
  logic::unit_scope_callback_t{orders}(*unit, 4, counter, false);
  ASSERT_EQ(orders.size(), 1u);
  const auto* order = dynamic_cast<const ostrel::battle::act::scope_t*>(orders[0].get());
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->scope_id, 4);
  EXPECT_EQ(order->scope_target.lock(), counter);
  EXPECT_FALSE(order->scope_visible);
  EXPECT_EQ(order->unit, unit->serial) << "without the user it waits for the unit's nodes";
}

}  // namespace
