#include "battle/unit/npc_unit.h"

#include <gtest/gtest.h>

#include "battle/act/order.h"
#include "battle/logic/unit_memory.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/rules_double.h"

namespace {

using battle_test::BattleTest;
using battle_test::test_npc_t;
using ostrel::battle::unit::unit_args_new;
using test_support::fld_record_t;

class NpcUnit : public BattleTest {
 protected:
  void TearDown() override {
    world.reset();
    BattleTest::TearDown();
  }
  std::shared_ptr<test_npc_t> make_npc(const ostrel::info::unitinf_t* row) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    return std::make_shared<test_npc_t>(unit_args_new(world.get(), counter, row, {0, 0}, 4, 0x0100, table));
  }
  // Units made after this belong to a world.
  std::shared_ptr<ostrel::battle::system_t> world;
};

// Rules whose concealment decision is the test's and whose show and hide
// orders are noted by who asked for them.
class visibility_rules_t : public ostrel::test::rules_double_t {
 public:
  std::int32_t concealment_change(ostrel::battle::unit::npc_unit_t& u, bool force) override {
    rules_double_t::concealment_change(u, force);
    calls.push_back(force ? "decide forced" : "decide");
    return decision;
  }
  void push_show_unit(ostrel::battle::unit::npc_unit_t& u, orders_t& orders, bool with_show,
                      ostrel::battle::unit::unit_t* by) override {
    rules_double_t::push_show_unit(u, orders, with_show, by);
    calls.push_back(std::string(with_show ? "show flash " : "show ") + who(by));
    orders.push_back(nullptr);
  }
  void push_hide_unit_order(ostrel::battle::unit::npc_unit_t& u, orders_t& orders,
                            ostrel::battle::unit::unit_t* by) override {
    rules_double_t::push_hide_unit_order(u, orders, by);
    calls.push_back(std::string("hide ") + who(by));
    orders.push_back(nullptr);
  }
  const char* who(const ostrel::battle::unit::unit_t* u) const { return u && u == user ? "user" : "none"; }

  std::int32_t decision = 0;
  const ostrel::battle::unit::unit_t* user = nullptr;
  std::vector<std::string> calls;
};

TEST_F(NpcUnit, IdsOfOneGroupShareTheirResistanceTable) {
  ASSERT_TRUE(test_support::put_fld_table(
      "btPassive", 48,
      {fld_record_t(48).i32(0, 112).i32(12, 3).i32(16, 0x24000001).f32(32, 1.0f).f32(40, 2.0f),
       fld_record_t(48).i32(0, 112).i32(12, 5).i32(16, 0x24000002).f32(36, 0.5f),
       fld_record_t(48).i32(0, 312).i32(12, 5).i32(16, 0x24000003).f32(36, 1.5f)}));
  const auto r112 = battle_test::unit_row(112);
  const auto r312 = battle_test::unit_row(312);
  const auto r205 = battle_test::unit_row(205);
  auto a = make_npc(&r112);
  auto b = make_npc(&r312);
  auto c = make_npc(&r205);
  auto* table = a->complete_resists();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->key, 1);
  EXPECT_EQ(b->complete_resists(), table);
  EXPECT_EQ(c->complete_resists(), nullptr);

  const auto* resist112 = table->get(112);
  ASSERT_NE(resist112, nullptr);
  EXPECT_TRUE(table->entries[12].computed);
  EXPECT_EQ(resist112->kind3[0], (std::set<std::int32_t>{0x24000001}));
  EXPECT_TRUE(resist112->kind3[1].empty());
  EXPECT_EQ(resist112->kind3[2], (std::set<std::int32_t>{0x24000001}));
  EXPECT_TRUE(resist112->kind5[1].empty()) << "0.5 resists nothing completely";
  const auto* resist312 = table->get(312);
  ASSERT_NE(resist312, nullptr);
  EXPECT_TRUE(table->entries[2].computed);
  EXPECT_EQ(resist312->kind5[1], (std::set<std::int32_t>{0x24000003}));
  EXPECT_EQ(table->get(122), nullptr) << "another group's id";
  EXPECT_EQ(table->get(113), nullptr) << "no rows";
}

TEST_F(NpcUnit, AWatchIsEnteredOnlyOnceAsked) {
  const auto row = battle_test::unit_row(1);
  auto u = make_npc(&row);
  const auto before = ostrel::battle::unit::watch_list().size();
  u->watch();
  EXPECT_EQ(ostrel::battle::unit::watch_list().size(), before);
  u->watch_state = -1;
  u->watch();
  u->watch();
  EXPECT_EQ(u->watch_state, 1);
  EXPECT_EQ(ostrel::battle::unit::watch_list().size(), before + 1);
  EXPECT_EQ(ostrel::battle::unit::watch_list().back().lock(), u);
  ostrel::battle::unit::watch_list().pop_back();
}

}  // namespace

namespace {

TEST_F(NpcUnit, TheAiMemoryIsMadeOnceFromTheUnitAndServesAsItsLog) {
  auto row = battle_test::unit_row(0x21000010);
  auto u = make_npc(&row);
  ASSERT_FALSE(u->ai);
  ostrel::battle::logic::ai_t& memory = u->get_ai();
  EXPECT_EQ(&u->get_log(), static_cast<ostrel::battle::logic::log_t*>(&memory));
  EXPECT_EQ(&u->get_ai(), &memory);
  // The four engines start from the unit's seed, 0 to 3 steps on.
  auto seed = u->seeds;
  EXPECT_EQ(memory.move_rng.state(), seed.state());
  seed.discard(1);
  EXPECT_EQ(memory.think_rng.state(), seed.state());
  seed.discard(2);
  EXPECT_EQ(memory.spare_rng.state(), seed.state());
  EXPECT_EQ(memory.ack_first, 0);
}

TEST_F(NpcUnit, APartyUnitHasAnsweredTheCallsMadeBeforeIt) {
  ostrel::data::dung2_section().fourth_value = 5;
  ostrel::data::dung2_section().fifth_value = 9;
  auto row = battle_test::unit_row(0x21000010);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  auto valetish = std::make_shared<test_npc_t>(unit_args_new(nullptr, counter, &row, {0, 0}, 4, 0x02, table));
  EXPECT_EQ(valetish->get_ai().ack_first, 4);
  EXPECT_EQ(valetish->get_ai().ack_second, 8);
}

TEST_F(NpcUnit, HiddenOnlyWhenHidableAndTheMemorySaysSoAndTheListCopiesTheQueue) {
  auto row = battle_test::unit_row(0x21000010);
  auto u = make_npc(&row);
  EXPECT_FALSE(u->is_hidden());
  EXPECT_TRUE(u->ai_list().empty());
  u->get_ai().hidden = true;
  EXPECT_FALSE(u->is_hidden());
  u->hidable = true;
  EXPECT_TRUE(u->is_hidden());
  EXPECT_FALSE(u->is_visible());
  u->get_ai().use_queue = {7, 3, 5};
  EXPECT_EQ(u->ai_list(), (std::vector<std::int32_t>{7, 3, 5}));
}

TEST_F(NpcUnit, StirringMovesEveryEngineByAtMostTwelveSteps) {
  auto row = battle_test::unit_row(0x21000010);
  auto u = make_npc(&row);
  const auto before = u->seeds;
  u->stir_all_engines();
  auto probe = before;
  bool found = false;
  for (int i = 0; i <= 12 && !found; ++i, probe.discard(1)) found = probe.state() == u->seeds.state();
  EXPECT_TRUE(found);
  // A plain unit's stir leaves its engine alone.
  const auto after = u->seeds;
  u->stir_seeds();
  EXPECT_EQ(u->seeds.state(), after.state());
}

TEST_F(NpcUnit, TheLogMarkIsClearedWithoutPassive28) {
  auto row = battle_test::unit_row(0x21000010);
  auto u = make_npc(&row);
  u->get_log().rest_phase = 1;
  EXPECT_EQ(u->rest_phase_now(), 0);
  EXPECT_EQ(u->get_log().rest_phase, 0);
}

TEST_F(NpcUnit, AVisibilityRefreshBuildsTheOrdersTheRulesDecide) {
  using orders_t = std::vector<std::shared_ptr<ostrel::battle::act::order_t>>;
  world = ostrel::battle::make_system(false, false);
  const auto rules = std::make_shared<visibility_rules_t>();
  ostrel::test::rules_double_t::install(*world, rules);
  const auto row = battle_test::unit_row(1);
  auto user = make_npc(&row);
  rules->user = user.get();
  std::vector<std::string>& calls = rules->calls;
  std::int32_t& decision = rules->decision;
  struct case_t {
    const char* name;
    bool hidable;
    std::int32_t decision;
    bool hide_form;  // update_visibility_hide instead of a refresh of kind 1
    std::vector<std::string> calls;
  };
  const case_t cases[] = {
      {"not hidable", false, 1, false, {}},
      {"revealed with a flash", true, 1, false, {"decide", "show flash user"}},
      {"concealed", true, 2, false, {"decide", "hide user"}},
      {"no change", true, 0, false, {"decide"}},
      {"another answer", true, 3, false, {"decide"}},
      {"revealed without a flash", true, 1, true, {"decide", "show none"}},
      {"concealed for no one", true, 2, true, {"decide", "hide none"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::battle::unit::watch_list().clear();
    calls.clear();
    decision = c.decision;
    auto u = make_npc(&row);
    u->hidable = c.hidable;
    u->watch_state = c.hidable ? -1 : 1;
    orders_t orders;
    if (c.hide_form)
      u->update_visibility_hide(orders);
    else
      u->update_visibility(orders, {1, user.get()});
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(orders.size(), c.calls.size() > 1 ? 1u : 0u);
    EXPECT_EQ(ostrel::battle::unit::watch_list().size(), c.hidable ? 1u : 0u) << "a hidable unit is watched";
  }
  // Nothing is decided by the neutral rules.
  world->rules = ostrel::battle::logic::make_rules();
  auto u = make_npc(&row);
  u->hidable = true;
  u->watch_state = -1;
  orders_t orders;
  u->update_visibility(orders, {1, nullptr});
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(u->watch_state, 1);
}

}  // namespace
