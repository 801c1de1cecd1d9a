/*
 * Checks what a computer-run unit keeps beside its plain unit data: the resistance table shared by
 * its group, its place in the watch list, its AI memory and its concealment. The memory is made by
 * the first get_ai call and from then on also serves as the unit's log, so values it copies at
 * that moment must be set earlier. The watch list is shared by all units and outlives a test, so
 * the tests here that add to it also clean up or start by clearing it.
 */
#include "battle/unit/npc_unit.h"

#include <gtest/gtest.h>

#include "battle/act/order.h"
#include "battle/act/orders.h"
#include "battle/logic/range/range_concealment.h"
#include "battle/unit/unit_memory.h"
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
  // Lets go of the world first, while what the base fixture set up is still there.
  void TearDown() override {
    world.reset();
    BattleTest::TearDown();
  }
  // The world is null until a test sets one, so most units here are made without a world.
  std::shared_ptr<test_npc_t> make_npc(const ostrel::info::unitinf_t* row) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    return std::make_shared<test_npc_t>(unit_args_new(world.get(), counter, row, {0, 0}, 4, 0x0100, table));
  }
  // Units made after this belong to a world.
  std::shared_ptr<ostrel::battle::system_t> world;
};

// Ids 112 and 312 get the very same table, with key 1, and sit in its entries 12 and 2; id 205 has
// no table.
TEST_F(NpcUnit, IdsOfOneGroupShareTheirResistanceTable) {
  // The floats at offsets 32, 36 and 40 fill the sets 0, 1 and 2 of the row's kind, and a value of
  // 1 or more puts the id at offset 16 in the set. The first row has 1.0 and 2.0 at the outer two,
  // so the middle set stays empty; 0.5 falls short and 1.5 does not.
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

// A state of -1 is the request. The first watch call after it adds the unit and sets the state to
// 1, so the second call finds no request and the unit is listed once.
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
  // Takes the unit out again, since the list would carry the entry into later tests.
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
  // Two steps at once, because the state 2 steps on belongs to the fourth engine, which is not
  // compared here.
  seed.discard(2);
  EXPECT_EQ(memory.spare_rng.state(), seed.state());
  EXPECT_EQ(memory.ack_first, 0);
}

// Both marks start one below the current call numbers, 5 to 4 and 9 to 8. The numbers are set
// before the first get_ai call because the memory reads them when it is made. The type 0x02 makes
// the difference: the 0x0100 unit in the test before starts at 0.
TEST_F(NpcUnit, APartyUnitHasAnsweredTheCallsMadeBeforeIt) {
  ostrel::data::dung2_section().fourth_value = 5;
  ostrel::data::dung2_section().fifth_value = 9;
  auto row = battle_test::unit_row(0x21000010);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  auto valetish = std::make_shared<test_npc_t>(unit_args_new(nullptr, counter, &row, {0, 0}, 4, 0x02, table));
  EXPECT_EQ(valetish->get_ai().ack_first, 4);
  EXPECT_EQ(valetish->get_ai().ack_second, 8);
}

// Both conditions are needed: the memory's mark alone does not hide a unit that is not hidable.
// Without a memory the unit is not hidden and its list is empty.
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
  // Walks a copy of the old seed from 0 to 12 steps on, and stops at the state the stirred seed
  // has.
  for (int i = 0; i <= 12 && !found; ++i, probe.discard(1)) found = probe.state() == u->seeds.state();
  EXPECT_TRUE(found);
  // A plain unit's stir leaves its engine alone.
  const auto after = u->seeds;
  u->stir_seeds();
  EXPECT_EQ(u->seeds.state(), after.state());
}

// The call does more than read: a mark left at 1 is answered as 0 and also written back as 0.
TEST_F(NpcUnit, TheLogMarkIsClearedWithoutPassive28) {
  auto row = battle_test::unit_row(0x21000010);
  auto u = make_npc(&row);
  u->get_log().rest_phase = 1;
  EXPECT_EQ(u->rest_phase_now(), 0);
  EXPECT_EQ(u->get_log().rest_phase, 0);
}

// Whether the unit should be concealed is compared with whether it holds a token, and orders are
// made only when the two differ. On turn 1 a token means a reveal, on turn 5 no token means a
// hide. The hide form of the call reveals with a single discard and no show.
TEST_F(NpcUnit, AVisibilityRefreshBuildsTheOrdersOfItsConcealment) {
  using orders_t = std::vector<std::shared_ptr<ostrel::battle::act::order_t>>;
  world = ostrel::battle::make_system(false, false);
  const auto row = battle_test::unit_row(1);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  auto player = world->make_player_unit(unit_args_new(world.get(), counter, &row, {2, 0}, 4, 0x01, table));
  // The player is entered both under its serial and as the active one, so that either way of
  // looking it up finds it.
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  world->active_player_cache = player;
  auto user = make_npc(&row);
  struct case_t {
    const char* name;
    bool hidable;
    bool concealed;  // holds a conceal token before
    std::uint32_t turn;
    bool hide_form;  // update_visibility_hide instead of a refresh of kind 1
    std::vector<std::string> kinds;
  };
  const case_t cases[] = {
      {"not hidable", false, true, 1, false, {}},
      {"revealed with a flash", true, true, 1, false, {"show", "discard", "discard"}},
      {"revealed without a flash", true, true, 1, true, {"discard"}},
      {"concealed", true, false, 5, false, {"hide"}},
      {"already concealed", true, true, 5, false, {}},
      {"no change", true, false, 1, false, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that the size checked at the end counts this case's unit alone.
    ostrel::battle::unit::watch_list().clear();
    world->turn_number = c.turn;
    auto u = make_npc(&row);
    u->hidable = c.hidable;
    // -1 asks for the watch, which the update then enters; 1 leaves the unit off the list.
    u->watch_state = c.hidable ? -1 : 1;
    if (c.concealed) u->conceal_token = std::make_shared<std::int32_t>(0);
    orders_t orders;
    if (c.hide_form)
      ostrel::battle::logic::update_visibility_hide(*u, orders);
    else
      ostrel::battle::logic::update_visibility(*u, orders, {1, user.get()});
    std::vector<std::string> kinds;
    // Names each order by its type, in the order made. An order of another type becomes a question
    // mark, which no case expects, so it fails the comparison.
    for (const auto& o : orders) {
      if (dynamic_cast<const ostrel::battle::act::show_t*>(o.get())) kinds.push_back("show");
      else if (dynamic_cast<const ostrel::battle::act::hide_t*>(o.get())) kinds.push_back("hide");
      else if (dynamic_cast<const ostrel::battle::act::discard_t*>(o.get())) kinds.push_back("discard");
      else kinds.push_back("?");
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(ostrel::battle::unit::watch_list().size(), c.hidable ? 1u : 0u) << "a hidable unit is watched";
  }
}

}  // namespace
