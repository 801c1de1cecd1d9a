/*
 * Tests how the results of a defeat are reported: experience, rewards, drops, level changes,
 * learned skills, the lifting of the dark, and the fall or arrival of valets. Results go either
 * into a running action as sub-orders or onto a list as separate orders. The describe helper turns
 * both into short text lines, so a test can compare content and sequence at once. The player's
 * devil points, the data sections and the world's darkness are state that calls change, so the
 * order of calls within a test matters.
 */
#include "battle/logic/roster/defeat_presentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "data/deviltry.h"
#include "data/dung2_record.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/fld_tables.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
namespace unit = ostrel::battle::unit;
using lines_t = std::vector<std::string>;

// Scope wins over a single unit: two units in scope give " @scope2", a lone serial 42 gives "
// @42", and an order with neither, its unit being 0, adds nothing.
std::string aim_of(const act::toppable_t& o) {
  if (!o.units.empty()) return " @scope" + std::to_string(o.units.size());
  return o.unit ? " @" + std::to_string(o.unit) : "";
}

// One line per sub-order of the running order, then one per order.
lines_t describe(const act::action_t* order, const order_list_t& orders) {
  lines_t out;
  // A null action is allowed and contributes no lines, so a test can describe a list of orders
  // alone; an empty list does the same for an action.
  if (order)
  for (const auto& s : order->suborders) {
    // A sub-order of a type not tested for here comes out as "sub?", and an order as "order?"
    // below. Something unexpected thus shows up as a mismatch and is not passed over. A new type
    // needs its own branch.
    if (auto* log = dynamic_cast<const act::show_log_t<0>*>(s.get()))
      out.push_back("line " + std::string(log->text.c_str()));
    else if (auto* dp = dynamic_cast<const act::show_dp_t*>(s.get()))
      out.push_back("show_dp " + std::to_string(dp->dp));
    else if (auto* lv = dynamic_cast<const act::show_levelup_t*>(s.get()))
      out.push_back("show_levelup " + std::to_string(lv->serial) + " kind " + std::to_string(lv->levels_gained));
    else if (dynamic_cast<const act::singly_so*>(s.get()))
      out.push_back("singly");
    else if (auto* c = dynamic_cast<const act::actor_condition_so*>(s.get()))
      out.push_back("actor_condition " + std::to_string(c->serial));
    else if (dynamic_cast<const act::discard_object_t*>(s.get()))
      out.push_back("discard_object");
    else if (dynamic_cast<const act::show_dark_so*>(s.get()))
      out.push_back("show_dark");
    else
      out.push_back("sub?");
  }
  for (const auto& o : orders) {
    if (auto* log = dynamic_cast<const act::log_t*>(o.get()))
      out.push_back("log " + std::string(log->text.c_str()) + aim_of(*log));
    else if (auto* dp = dynamic_cast<const act::change_dp_t*>(o.get()))
      out.push_back("change_dp " + std::to_string(dp->dp) + aim_of(*dp));
    else if (auto* lv = dynamic_cast<const act::change_lv_t*>(o.get()))
      out.push_back("change_lv " + std::to_string(lv->target) + " kind " + std::to_string(lv->levels_gained));
    else if (auto* s = dynamic_cast<const act::singly_od*>(o.get()))
      out.push_back("singly " + std::to_string(s->singly) + aim_of(*s));
    else if (auto* c = dynamic_cast<const act::actor_condition_t*>(o.get()))
      out.push_back("actor_condition" + aim_of(*c));
    else if (auto* d = dynamic_cast<const act::dead_to_hide_t*>(o.get()))
      out.push_back("dead_to_hide " + std::to_string(d->reason) + aim_of(*d));
    else if (auto* d = dynamic_cast<const act::discard_t*>(o.get()))
      out.push_back("discard" + aim_of(*d));
    else if (auto* c = dynamic_cast<const act::add_valet_cockpit_t*>(o.get()))
      out.push_back("cockpit " + std::to_string(c->data_id));
    else if (auto* d = dynamic_cast<const act::show_dark_t*>(o.get()))
      out.push_back("show_dark" + aim_of(*d) + (d->sync ? " wait" : ""));
    else
      out.push_back("order?");
  }
  return out;
}

class DefeatPresentation : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // The letters name the cells that the tests use later: player_unit('p'), unit('a') and
    // unit('e') stand where the map shows them.
    floor("#######\n#1pae1#\n#######\n");
    // Each text is short and distinct, so a line in the output tells which message was chosen. The
    // <num> mark is replaced by the amount: "exp <num>" with 5 reads "exp 5".
    texts({{2, 3, {"up"}},
           {2, 4, {"down"}},
           {2, 5, {"learned"}},
           {2, 33, {"exp <num>"}},
           {2, 183, {"dp skill"}},
           {2, 231, {"player exp <num>"}},
           {2, 253, {"youriki <num>"}},
           {2, 275, {"reward <num>"}},
           {2, 285, {"passed on"}}});
    // Ten devil points at most, one per point granted.
    auto table = std::make_unique<ostrel::info::deviltry_table_t>();
    table->max_group = 10;
    table->ratios[10] = 1.0f;
    // The table belongs to the player status and not to this fixture, so it is installed anew for
    // each test.
    unit::player_status::dp_table().reset(std::move(table));
  }
  std::string serial(const unit::unit_t& u) const { return std::to_string(u.serial); }
  const ostrel::info::skillinf_t use_row{};
};

TEST_F(DefeatPresentation, EachFrontEndShowsEachOutcomeItsOwnWay) {
  auto p = player_unit('p');
  auto e = unit('e');
  const std::string ps = serial(*p), es = serial(*e);
  ostrel::info::unitinf_t item_row = battle_test::unit_row(0x300, 6);
  unit::object_args_t args;
  args.system = world.get();
  args.data = &item_row;
  args.serial = unit::make_serial(world->stratum_cell);
  auto item = std::make_shared<unit::litem_t>(args, cell_of('a'), battle_test::test_item(0x300, true));
  // One level gained, from 1 to 2; the first number is what describe prints as the kind.
  const ostrel::info::level_result_t rose{1, 1, 2};
  struct row_t {
    const char* outcome;
    std::function<void(defeat_callbacks_t&)> call;
    lines_t into, outcome_orders, rewards;
  };
  // Each call is made three times, once per front end, against the same world and player. Devil
  // points show it: 3 are granted each time at a ratio of 1.0, so the total reads 3, then 6, then
  // 9, still under the limit of 10. Changing the order of the front ends, or adding another grant,
  // changes these numbers.
  const std::vector<row_t> rows = {
      {"exp", [&](defeat_callbacks_t& c) { c.on_exp(*p, *e, 5); }, {"line exp 5"}, {"log exp 5 @" + ps},
       {"line player exp 5"}},
      {"no exp", [&](defeat_callbacks_t& c) { c.on_exp(*e, *e, 0); }, {}, {}, {"line exp 0"}},
      {"youriki", [&](defeat_callbacks_t& c) { c.on_youriki(0x100 + 'a', *e, 2); }, {"line youriki 2"},
       {"log youriki 2 @" + es}, {"line youriki 2"}},
      {"reward", [&](defeat_callbacks_t& c) { c.on_reward(*e, 40); }, {"line reward 40"}, {"log reward 40 @" + es},
       {"line reward 40"}},
      {"dp", [&](defeat_callbacks_t& c) { c.on_dp(3); }, {"show_dp 3"}, {"change_dp 6 @" + ps}, {"show_dp 9"}},
      {"level", [&](defeat_callbacks_t& c) { c.on_level(*p, *e, rose, 1, true); },
       {"show_levelup " + ps + " kind 1", "line up"}, {"change_lv " + ps + " kind 1", "log up @" + ps},
       {"show_levelup " + ps + " kind 1", "line up"}},
      {"drop", [&](defeat_callbacks_t& c) { c.on_drop(*e, *item, nullptr, item); },
       {"discard_object"}, {"discard @" + es}, {}},
      {"conditions", [&](defeat_callbacks_t& c) { c.on_conditions(*e, *p, {}, {}, {}); },
       {"line passed on", "actor_condition " + ps}, {"log passed on @" + es, "actor_condition @" + es}, {}},
      {"dark", [&](defeat_callbacks_t& c) { c.on_dark(); }, {}, {}, {}},
  };
  for (const row_t& r : rows) {
    // Each front end gets its own empty action or list, so its lines cannot mix with those of the
    // one before.
    act::action_t order(*world, *p, use_row, nullptr, 0, false);
    order_list_t orders;
    auto into = into_order_callbacks(*world, order, nullptr);
    r.call(into);
    EXPECT_EQ(describe(&order, {}), r.into) << r.outcome << " into the order";
    auto whole = outcome_callbacks(*world, orders, nullptr, false);
    r.call(whole);
    EXPECT_EQ(describe(nullptr, orders), r.outcome_orders) << r.outcome << " as orders";
    // Rewards for a beaten enemy differ from the first form: the player's experience has its own
    // text, an amount of 0 is still shown for another unit, and a drop or passed conditions add no
    // line.
    act::action_t beaten(*world, *p, use_row, nullptr, 0, false);
    auto rewards = enemy_reward_callbacks(*world, beaten);
    r.call(rewards);
    EXPECT_EQ(describe(&beaten, {}), r.rewards) << r.outcome << " as a beaten enemy's rewards";
  }
}

TEST_F(DefeatPresentation, TheDarkLiftsOnceItsLastBringerHasGone) {
  auto p = player_unit('p');
  auto bringer = unit('a');
  // Passive 131 is what makes this unit a bringer of the dark.
  passive(*bringer, 131);
  struct row_t {
    bool dark, bringer_stays, quiet;
    lines_t into, as_orders;
  };
  // The quiet flag reaches only the separate orders, so the last row expects "wait" there and the
  // plain sub-order in the action.
  const row_t rows[] = {
      {false, false, false, {}, {}},
      {true, true, false, {}, {}},
      {true, false, false, {"show_dark"}, {"show_dark"}},
      {true, false, true, {"show_dark"}, {"show_dark wait"}},
  };
  for (const row_t& r : rows) {
    const auto key = static_cast<std::int32_t>(bringer->serial);
    // What counts is whether the bringer is among the world's units. The test keeps its own
    // pointer, so erasing the entry takes the unit off the floor without destroying it.
    if (r.bringer_stays)
      world->units[key] = bringer;
    else
      world->units.erase(key);
    for (const bool into : {true, false}) {
      // Lifting the dark clears this pointer, so it must be set again for each front end or the
      // second would find nothing to lift.
      world->state.darkness = r.dark ? std::make_unique<float>(0.5f) : nullptr;
      act::action_t order(*world, *p, use_row, nullptr, 0, false);
      order_list_t orders;
      auto callbacks = into ? into_order_callbacks(*world, order, nullptr)
                            : outcome_callbacks(*world, orders, nullptr, r.quiet);
      // Called twice on purpose. The first call lifts the dark and forgets it, so the second finds
      // none and the expected list still has a single line.
      callbacks.on_dark();
      callbacks.on_dark();
      // Both outputs can be described together, because each pass fills one of them and leaves the
      // other empty.
      EXPECT_EQ(describe(&order, orders), into ? r.into : r.as_orders)
          << r.dark << r.bringer_stays << r.quiet << (into ? " into the use" : " as orders");
      EXPECT_EQ(world->state.darkness != nullptr, r.dark && r.bringer_stays) << "forgotten when it lifts";
    }
  }
}

TEST_F(DefeatPresentation, ABeatenEnemyGivesItsReducedRewards) {
  // The 2.0 is the doubling: the row's 5 experience becomes the "player exp 10" expected below.
  config({{25, 2.0}, {21, 1.0}});
  auto p = player_unit('p');
  const ostrel::info::unitinf_t item_row = battle_test::unit_row(0x300, 6);
  // A row worth 5 experience, doubled by the beaten-enemy factor.
  const float base = 4.0f;
  std::memcpy(unit_row(0x100 + 'e').pad4, &base, sizeof base);
  // The floor's second youkon chance is certain, its first never.
  ostrel::info::floorinf_t youkon{};
  const float never = 0.0f, always = 100.0f;
  // The two chances are written as raw floats at offsets 84 and 88, so these lines depend on the
  // exact layout of the floor row.
  std::memcpy(reinterpret_cast<unsigned char*>(&youkon) + 84, &never, 4);
  std::memcpy(reinterpret_cast<unsigned char*>(&youkon) + 88, &always, 4);
  reinterpret_cast<unsigned char*>(&youkon)[92] = 3;
  world->youkon_floor = {&youkon, true};
  auto& notes = ostrel::data::dung2_section().keyed_entries;
  struct row_t {
    const char* name;
    std::int32_t count;
    lines_t lines;
    bool treasure = false;
  };
  // The count decides about experience: 2 gives it, while 1 leaves only the reward of 7. The
  // treasure unit has a count of 2 as well, so its empty list is due to the treasure bit and not
  // to the count.
  const row_t rows[] = {{"beaten more than once", 2, {"line player exp 10", "line reward 7"}},
                        {"beaten once", 1, {"line reward 7"}},
                        {"a treasure unit gives nothing before it falls", 2, {}, true}};
  for (const row_t& r : rows) {
    auto e = enemy_unit('e');
    // This changes the row that units of this id share, and nothing here clears the bit again. The
    // treasure case must therefore stay last.
    if (r.treasure) row_bits(unit_row(e->data_id()), 0x4B, 0x01);
    e->carry(ostrel::data::item_t(&item_row, 0));
    e->race_data().reward = 7;
    e->race_data().reward_granted = true;
    ostrel::data::set_ivalue(3, 0);
    // A successful pass leaves one note behind, so the list is emptied to let each pass count its
    // own.
    notes.clear();
    act::action_t order(*world, *p, use_row, nullptr, 0, false);
    push_enemy_rewards(*world, order, p.get(), *e, r.count);
    EXPECT_EQ(describe(&order, {}), r.lines) << r.name;
    // The drop adds no line to the action, so it is checked on the enemy: the item is gone after
    // an ordinary defeat and still carried by the treasure unit.
    EXPECT_EQ(e->any_carried([](const ostrel::data::item_t&) { return true; }), r.treasure) << r.name << ": dropped";
    EXPECT_EQ(notes.size(), r.treasure ? 0u : 1u) << r.name << ": youkon noted";
    // Taken out of the world before the next pass puts another enemy on the same cell.
    world->units.erase(static_cast<std::int32_t>(e->serial));
  }

  auto v = unit('a', rule_test::valet);
  // The id is entered first, so that its absence at the end shows it was removed by the defeat and
  // not simply missing from the start.
  ostrel::data::game_sections().avalet.get_for_update().insert(v->data_id());
  act::action_t order(*world, *p, use_row, nullptr, 0, false);
  push_enemy_rewards(*world, order, p.get(), *v, 2);
  EXPECT_TRUE(order.suborders.empty());
  EXPECT_EQ(ostrel::data::game_sections().avalet.get().count(v->data_id()), 0u) << "a beaten valet only leaves";
}

// With no player on the floor, a grant of 3 must neither be shown nor counted. The acting unit is
// an enemy, which shows that the points are not credited to whoever acts.
TEST_F(DefeatPresentation, NoDevilPointsWithoutAnActivePlayer) {
  auto e = unit('e');
  act::action_t order(*world, *e, use_row, nullptr, 0, false);
  order_list_t orders;
  into_order_callbacks(*world, order, nullptr).on_dp(3);
  outcome_callbacks(*world, orders, nullptr, false).on_dp(3);
  EXPECT_TRUE(order.suborders.empty());
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(unit::player_status::dp(), 0.0f);
}

TEST_F(DefeatPresentation, LevelChangesByKind) {
  auto p = player_unit('p');
  act::action_t order(*world, *p, use_row, nullptr, 0, false);
  // A change of 0 adds nothing, so the same action can serve for the next call and be compared as
  // a whole.
  push_levelup_into_order(order, *p, {0, 0, 0}, 1, true, nullptr);
  EXPECT_TRUE(order.suborders.empty()) << "kind 0 shows nothing";
  // A loss from level 2 to 1: the first number is negative, which selects the "down" text.
  push_levelup_into_order(order, *p, {-1, 2, 1}, 2, true, nullptr);
  EXPECT_EQ(describe(&order, {}), (lines_t{"show_levelup " + serial(*p) + " kind -1", "line down"}));
}

TEST_F(DefeatPresentation, TwoSkillsLearnedAtOnceGiveTwoLinesAndOneAnimation) {
  // The player's master row offers 0x10000001 and 0x10000002 from level 2.
  test_support::fld_record_t master(128);
  master.i32(0, 1);
  // Each offered skill takes 12 bytes from offset 8 on: the id, then two 16-bit numbers, the first
  // of them the level it starts from. The third skill starts at level 1, so going from 1 to 2 must
  // not report it again.
  master.i32(8, 0x10000001).i16(12, 2).i16(14, 99);
  master.i32(20, 0x10000002).i16(24, 2).i16(26, 99);
  master.i32(32, 0x10000003).i16(36, 1).i16(38, 99);
  ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
  auto p = player_unit('p');
  EXPECT_EQ(learned_skills(*p, 1, 2), (std::vector<std::int32_t>{0x10000001, 0x10000002}));
  // The stored level is already the new one when the orders are pushed, in agreement with the
  // result {1, 1, 2} passed below.
  ostrel::data::pc_section().level = 2;
  order_list_t orders;
  push_levelup_orders(orders, *p, {1, 1, 2}, nullptr, 1, false);
  const std::string s = serial(*p);
  // Each skill has its own "learned" line, but the animation order 345 follows once, after both.
  EXPECT_EQ(describe(nullptr, orders), (lines_t{"change_lv " + s + " kind 1", "log up @" + s,
                                                        "log learned @" + s, "log learned @" + s, "singly 345 @" + s}));
}

TEST_F(DefeatPresentation, DeathOrderAimsAtTheUnitWhenQuietOrRemoved) {
  auto e = unit('e');
  struct row_t {
    std::int32_t kind;
    bool quiet;
    std::string line;
  };
  // Kind 3 names no unit unless the call is quiet, while kind 6 names it even when it is not. The
  // reason, 7, is handed through unchanged in each case.
  const row_t rows[] = {{3, false, "dead_to_hide 7"}, {3, true, "dead_to_hide 7 @" + serial(*e)},
                        {6, false, "dead_to_hide 7 @" + serial(*e)}};
  for (const row_t& r : rows) {
    order_list_t orders;
    push_defeat_orders(*world, orders, nullptr, *e, r.kind, nullptr, 7, r.quiet);
    EXPECT_EQ(describe(nullptr, orders), lines_t{r.line}) << r.kind << " " << r.quiet;
  }
}

// ---- units taken off the floor ----

TEST_F(DefeatPresentation, ValetFallJournal) {
  texts({{2, 289, {"valet fell"}}});
  auto p = player_unit('p');
  auto v = unit('a', rule_test::valet);
  order_list_t orders;
  // Nothing has hurt the valet beforehand; the fall itself brings its hit points to 0 and takes it
  // out of the world's units. The test's own pointer keeps the object alive for the checks that
  // follow.
  EXPECT_TRUE(valet_fallen(*world, orders, *p, *v, nullptr));
  const std::string vs = serial(*v);
  // The animation is aimed at the player, who was passed as the acting unit, while the message and
  // the death order are aimed at the valet.
  EXPECT_EQ(describe(nullptr, orders), (lines_t{"log valet fell @" + vs, "singly 31 @" + serial(*p),
                                                "dead_to_hide 3 @" + vs}));
  EXPECT_EQ(v->hp(), 0.0);
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(v->serial)), 0u);
}

TEST_F(DefeatPresentation, EnemyFallSettlesAndEndsInAQuietDeathOrder) {
  texts({{2, 290, {"enemy fell"}}});
  auto p = player_unit('p');
  auto e = unit('e');
  unit::unit_t* scope_units[] = {p.get(), e.get()};
  const unit_scope_t scope(std::begin(scope_units), std::end(scope_units));
  order_list_t orders;
  // The enemy is passed as both the acting and the falling unit, so order 31 is aimed at itself.
  // The scope of two units replaces the aim of the message alone.
  EXPECT_TRUE(enemy_fallen(*world, orders, *e, *e, &scope));
  const std::string es = serial(*e);
  EXPECT_EQ(describe(nullptr, orders), (lines_t{"log enemy fell @scope2", "singly 31 @" + es, "dead_to_hide 3 @" + es}));
}

TEST_F(DefeatPresentation, TheFallOfTheDarksLastBringerLiftsItOnce) {
  texts({{2, 289, {"valet fell"}}, {2, 290, {"enemy fell"}}});
  auto p = player_unit('p');
  auto v = unit('a', rule_test::valet);
  auto e = unit('e');
  // Two bringers are needed here: the first fall must leave the dark in place, and the second must
  // lift it.
  passive(*v, 131);
  passive(*e, 131);
  world->state.darkness = std::make_unique<float>(0.5f);
  unit::unit_t* scope_units[] = {p.get(), e.get()};
  const unit_scope_t scope(std::begin(scope_units), std::end(scope_units));
  order_list_t orders;
  valet_fallen(*world, orders, *p, *v, nullptr);
  EXPECT_EQ(describe(nullptr, orders).back(), "dead_to_hide 3 @" + serial(*v)) << "the enemy still brings it";
  orders.clear();
  // Now no bringer is left. The dark lifts before the death order and is forgotten at once, so the
  // death order of this bringer finds nothing more to lift and adds no second line.
  enemy_fallen(*world, orders, *e, *e, &scope);
  const std::string es = serial(*e);
  EXPECT_EQ(describe(nullptr, orders),
            (lines_t{"log enemy fell @scope2", "singly 31 @" + es, "show_dark @scope2 wait", "dead_to_hide 3 @" + es}))
      << "the quiet settlement lifts it once";
  EXPECT_EQ(world->state.darkness, nullptr);
  orders.clear();
  // The dark is set again by hand, with both bringers already off the floor, to test the death
  // order without a settlement before it. Here the lifting comes after the death order, with
  // neither aim nor wait.
  world->state.darkness = std::make_unique<float>(0.5f);
  push_dead_to_hide(orders, *v, 3);
  EXPECT_EQ(describe(nullptr, orders), (lines_t{"dead_to_hide 3 @" + serial(*v), "show_dark"}))
      << "the death order of a bringer lifts it by itself";
}

TEST_F(DefeatPresentation, SummonedValetLosesWhatItsSummonsGave) {
  auto with = unit('a', rule_test::valet);
  auto without = unit('e', rule_test::valet);
  // Passive 134 is the one difference between the two valets, so it alone decides whether anything
  // is released.
  passive(*with, 134);
  for (auto* u : {with.get(), without.get()}) {
    // The three entries differ in where they came from: the summoning condition, 0, and the id
    // 0x24000001. The first two are given up and the last is kept, which leaves 9 and the passive
    // 134 itself.
    u->passive_table->emplace(7, std::make_pair(ostrel::data::passive_t{summoned_condition, 0, nullptr}, 1u));
    u->passive_table->emplace(8, std::make_pair(ostrel::data::passive_t{0, 0, nullptr}, 1u));
    u->passive_table->emplace(9, std::make_pair(ostrel::data::passive_t{0x24000001, 0, nullptr}, 1u));
  }
  release_summon_passives(*with);
  release_summon_passives(*without);
  auto kinds = [](const battle_test::test_unit_t& u) {
    std::vector<std::int32_t> out;
    for (const auto& [kind, entry] : *u.passive_table) out.push_back(static_cast<std::int32_t>(kind));
    return out;
  };
  EXPECT_EQ(kinds(*with), (std::vector<std::int32_t>{9, 134}));
  EXPECT_EQ(kinds(*without), (std::vector<std::int32_t>{7, 8, 9}));
}

TEST_F(DefeatPresentation, ValetsOutsideAHoldGoStraightToTheirFall) {
  texts({{2, 289, {"valet fell"}}});
  auto p = player_unit('p');
  auto v = unit('a', rule_test::valet);
  order_list_t orders;
  // The list begins with a null entry, which must be skipped without an order or a failure.
  valets_fallen(*world, orders, *p, {nullptr, v.get()}, nullptr);
  EXPECT_EQ(describe(nullptr, orders).size(), 3u) << "no hold change before the fall's three orders";
}

}  // namespace

namespace {

// Adds pending valet arrivals to the floor, texts and helpers of the defeat tests. A test first
// lists which valet ids exist and which are barred, then leaves an arrival pending, and takes it
// last.
class ValetArrival : public DefeatPresentation {
 protected:
  void SetUp() override {
    DefeatPresentation::SetUp();
    texts({{2, 300, {"came"}}});
    // A fixed seed makes the random draws the same on each run.
    seed_streams(500);
    player = player_unit('p');
  }
  // Unit rows for the valet ids; those listed as barred may not be called.
  void valet_rows(const std::vector<std::int32_t>& ids, const std::vector<std::int32_t>& barred) {
    std::vector<test_support::fld_record_t> rows;
    for (std::int32_t id : ids) {
      const bool bar = std::find(barred.begin(), barred.end(), id) != barred.end();
      // The bit 0x400 at offset 72 is what bars a valet from being called.
      rows.push_back(test_support::fld_record_t(76).i32(0, id).i32(12, 12).i32(16, 1).i32(72, bar ? 0x400 : 0));
      // The lookup is made for its side effect: it creates an entry for the id if there is none.
      ostrel::data::unit_entry_map()[id];
    }
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
  }
  // A pending arrival on the cell of 'a'.
  void pend() {
    auto extra = std::make_unique<ostrel::data::dungeon_extra_t>();
    extra->x = cell_of('a').x;
    extra->y = cell_of('a').y;
    // The dungeon takes ownership, and a null pointer here means that nothing is pending. The
    // tests read it to see that the arrival was used up.
    dungeon().extra = std::move(extra);
  }
  std::shared_ptr<unit::player_unit_t> player;
};

TEST_F(ValetArrival, OnlyBarredValetsBringNobody) {
  valet_rows({0x50, 0x51}, {0x50, 0x51});
  pend();
  order_list_t orders;
  // Failing to find a valet still uses up the arrival, so a later call would not try again.
  EXPECT_EQ(take_pending_valet(*world, orders), nullptr);
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(dungeon().extra, nullptr) << "the pending arrival is taken all the same";
}

TEST_F(ValetArrival, TheFirstValetThatComesEndsTheStep) {
  valet_rows({0x50, 0x51, 0x52}, {0x51});
  pend();
  const std::size_t before = world->units.size();
  order_list_t orders;
  const auto arrived = take_pending_valet(*world, orders);
  ASSERT_NE(arrived, nullptr);
  // Either 0x50 or 0x52 may come, so the test rules out the barred id and takes the rest of its
  // expectations from the valet that arrived.
  EXPECT_NE(arrived->data_id(), 0x51);
  EXPECT_EQ(world->units.size(), before + 1) << "later valets are not tried";
  // The pending object is discarded first, then come the animation, the cockpit entry for the new
  // valet, and its message.
  EXPECT_EQ(describe(nullptr, orders),
            (lines_t{"discard", "singly 35", "cockpit " + std::to_string(arrived->data_id()), "log came"}));
  EXPECT_EQ(dungeon().extra, nullptr);
  orders.clear();
  EXPECT_EQ(take_pending_valet(*world, orders), nullptr) << "nothing pending any more";
}

}  // namespace
