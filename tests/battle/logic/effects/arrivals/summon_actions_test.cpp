/*
 * Runs the effects that withdraw units from a floor and bring new ones, on one small floor, and
 * checks the answer, the remaining targets, the units left and the log. `run` builds the order,
 * the user's status, the use context and then the effect, which is given the other three, and
 * stores them in the fixture so a test can look at them afterwards. Another run replaces them all,
 * so `lines` and `target_ids` speak of the latest run, while the floor and the stored random
 * engines carry over between runs of one test.
 */
#include "battle/logic/effects/arrivals/summon_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/roster/summons.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/use_context.h"
#include "battle/unit/npc_unit.h"
#include "data/dropped.h"
#include "data/game_sections.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/rules_double.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

// The summon effects on a floor of the player (p), an enemy (a), a unit
// that is never withdrawn (b) and free cells (a summoned unit takes the one
// the place search finds).
class SummonEffects : public rule_test::RuleTest {
 protected:
  static constexpr std::int32_t kBrought = 0x01000300, kOther = 0x01000301, kThird = 0x01000302;

  void SetUp() override {
    RuleTest::SetUp();
    floor("###########\n#1pabcd111#\n###########\n");
    texts({{2, 289, {"withdrawn"}}, {2, 292, {"refused"}}, {2, 112, {"came"}}, {2, 294, {"came for"}},
           {2, 300, {"called"}}});
    std::vector<test_support::fld_record_t> rows;
    for (std::int32_t id : {kBrought, kOther, kThird}) {
      // The record size here and the one given to the table below are the same 76, and the unit id
      // sits at offset 0.
      test_support::fld_record_t r(76);
      r.i32(0, id).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1);
      rows.push_back(r);
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the table.
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
    ostrel::test::rules_double_t::install(*world, rules);
    player = player_unit('p');
    // The player and unit b both get passive 131, which leaves the enemy at a as the one unit of
    // the starting floor that can be withdrawn.
    player_passive(131);
    enemy = unit('a', rule_test::enemy);
    kept = unit('b', rule_test::enemy);
    passive(*kept, 131);
    seed_streams(900);
  }
  void TearDown() override {
    // The context set by `forbid` is not part of the fixture object, so without this reset it
    // would still be in force in the next test.
    ostrel::info::reset_dungeon_context();
    RuleTest::TearDown();
  }
  static void forbid() { ostrel::info::set_dungeon_context(0, 0, 0, true); }

  // Runs the effect of the code with the parameters and the use's value:
  // its answer, the targets it leaves and the order.
  template <class Effect>
  bool run(std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t value = 0) {
    // The effects take the unit from different places: summon_t reads it from the use's value,
    // s_summon_t from parameter 0. Both ways in are therefore arguments of `run`.
    const auto& row = skill(0x10000050).code(0).param(0, p0).param(1, p1).param(2, p2).row;
    order = std::make_unique<act::action_t>(*world, *player, row, nullptr, 0, false);
    user = std::make_unique<unit_status_t>(player);
    use = std::make_unique<use_context_t>(&row, value, nullptr, 0);
    effect = std::make_unique<Effect>(order.get(), *user, *use, row);
    // The list starts with the user alone, so a test can tell whether the effect emptied or
    // replaced it.
    targets = {user.get()};
    // The cast to a reference throws std::bad_cast when the effect has no such hook, so a wrong
    // effect type fails the test.
    return dynamic_cast<has_global_before_compute_t&>(*effect).global_before_compute(targets);
  }
  std::vector<std::string> lines() const { return rule_test::timed_log_lines(*order); }
  bool on_floor(const std::shared_ptr<ostrel::battle::unit::unit_t>& u) const {
    // Looks the unit up by serial, since several units may share a data id.
    return world->units.count(static_cast<std::int32_t>(u->serial)) != 0;
  }
  std::vector<std::int32_t> target_ids() const {
    std::vector<std::int32_t> ids;
    for (const unit_status_t* t : targets) ids.push_back(t->unit->data_id());
    return ids;
  }

  std::shared_ptr<ostrel::test::rules_double_t> rules = std::make_shared<ostrel::test::rules_double_t>();
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<battle_test::test_unit_t> enemy, kept;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> user;
  std::unique_ptr<use_context_t> use;
  std::unique_ptr<action_t> effect;
  status_list_t targets;
};

TEST_F(SummonEffects, SummonWithdrawsTheFloorThenBringsTheNamedUnit) {
  EXPECT_TRUE(run<summon_t>(0, 0, 0, kBrought));
  EXPECT_FALSE(on_floor(enemy));
  EXPECT_TRUE(on_floor(kept)) << "passive 131 keeps a unit";
  EXPECT_TRUE(on_floor(player));
  EXPECT_EQ(target_ids(), std::vector<std::int32_t>{kBrought}) << "the use's own targets are gone";
  // The order's origin moves to the area of the unit just brought.
  EXPECT_EQ(order->origin_area, targets[0]->unit->area);
  EXPECT_EQ(lines(), (std::vector<std::string>{"3 withdrawn", "3 came"}));
  EXPECT_EQ(order->suborders.size(), 3u) << "with the panel of the new unit";
}

TEST_F(SummonEffects, SummonWithoutAnIdOrOnAForbiddingFloor) {
  EXPECT_FALSE(run<summon_t>(0, 0, 0, 0));
  EXPECT_FALSE(on_floor(enemy)) << "id 0 still withdraws the floor";
  EXPECT_TRUE(targets.empty());

  forbid();
  // The first run has already taken the enemy away, so a fresh unit is needed to show that a
  // refused summon withdraws nothing.
  auto other = unit('c', rule_test::enemy);
  EXPECT_FALSE(run<summon_t>(0, 0, 0, kBrought));
  EXPECT_TRUE(on_floor(other));
  EXPECT_EQ(lines(), std::vector<std::string>{"5 refused"});
  EXPECT_FALSE(run<s_summon_t>(kBrought, 0, 0));
  EXPECT_TRUE(on_floor(other));
  // The order was rebuilt by the second run, so this line comes from s_summon_t itself and is not
  // left over from summon_t.
  EXPECT_EQ(lines(), std::vector<std::string>{"5 refused"});
}

TEST_F(SummonEffects, ToggleWithdrawsAStandingSummonAndBringsNothing) {
  // Passive 134 marks a unit as a summon that the toggle can take back; with one standing, the
  // toggle withdraws instead of bringing kBrought.
  passive(*enemy, 134);
  auto fallen = unit('c', rule_test::enemy);
  passive(*fallen, 134);
  // Half a point of hp is above zero and still does not count as standing.
  fallen->hp_value = 0.5;
  EXPECT_TRUE(run<s_summon_t>(kBrought, 0, 0));
  EXPECT_FALSE(on_floor(enemy));
  EXPECT_TRUE(on_floor(fallen)) << "only standing summons are taken back";
  EXPECT_TRUE(targets.empty());
  EXPECT_EQ(lines(), std::vector<std::string>{"3 withdrawn"});
}

TEST_F(SummonEffects, ToggleSummonsQuietlyInThePlaceOfTheFirstUnit) {
  // Copied before the run, because the enemy is off the floor afterwards.
  const auto at = enemy->area;
  EXPECT_TRUE(run<s_summon_t>(kBrought, 0, 0));
  EXPECT_FALSE(on_floor(enemy));
  ASSERT_EQ(target_ids(), std::vector<std::int32_t>{kBrought});
  EXPECT_EQ(targets[0]->unit->area, at) << "the first unit of the floor gives the place";
  EXPECT_EQ(lines(), std::vector<std::string>{"3 came for"}) << "withdrawn silently, named after that unit";
}

TEST_F(SummonEffects, ToggleFindsNoCandidateBesideTheValetsOnTheFloor) {
  // Indexing the map creates a default entry, which is enough to make the id a candidate.
  for (std::int32_t id : {kBrought, kOther}) ostrel::data::unit_entry_map()[id];
  // Each valet uses the row of one candidate, so both candidates are already present and none is
  // left to pick.
  auto v1 = unit('c', rule_test::valet, &unit_row(kBrought));
  auto v2 = unit('d', rule_test::valet, &unit_row(kOther));
  const auto engine = dungeon().summon_shuffle_rng(0);
  // Parameter 0 of -1 asks for a random pick among the candidates instead of a fixed id.
  EXPECT_FALSE(run<s_summon_t>(-1, 0, 0));
  EXPECT_TRUE(on_floor(enemy)) << "nothing is withdrawn";
  EXPECT_TRUE(lines().empty());
  // The copy taken before the run is moved one step and compared, which shows that the engine
  // advances even when the search finds nobody.
  auto moved = engine;
  moved.step();
  EXPECT_EQ(dungeon().summon_shuffle_rng(0).x, moved.x) << "the stored engine moves one step";
}

TEST_F(SummonEffects, AWithdrawnUnitLeavesItsHoldAndItsActorIsHidden) {
  namespace unit = ostrel::battle::unit;
  const auto npc = [this](char letter) {
    auto u = std::make_shared<battle_test::test_npc_t>(world_unit_args(&unit_row(0x100 + letter), cell_of(letter),
                                                                      rule_test::enemy));
    // This lambda builds the unit itself, so it must also register it by serial, or `on_floor`
    // would not find it.
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  };
  auto held = npc('c');
  auto spared = npc('d');
  held->hug.hug = std::make_shared<unit::hug_t>();
  // Entry 7 carries the hold's condition and entry 9 another one, so the check below can tell
  // removing the hold from emptying the table.
  held->passive_table->emplace(7, std::make_pair(ostrel::data::passive_t{hold_condition, 0, nullptr}, 1u));
  held->passive_table->emplace(9, std::make_pair(ostrel::data::passive_t{0x24000001, 0, nullptr}, 1u));
  const ostrel::info::skillinf_t row{};
  // This local order hides the fixture's, which stays null here because `run` is not used; `lines`
  // would have nothing to read.
  act::action_t order(*world, *player, row, nullptr, 0, false);
  // The unit is in the list to withdraw, but the order already records it as not affected, and
  // that keeps it on the floor.
  order.targets.emplace_back(*spared).hits = hit_not_affected;
  std::vector<std::shared_ptr<unit::unit_t>> list{enemy, held, spared};
  rules->journal.clear();
  withdraw_units(*world, order, list, true);
  EXPECT_NE(held->conceal_token, nullptr) << "its actor is concealed; a plain unit has none, an unaffected one stays";
  EXPECT_EQ(spared->conceal_token, nullptr);
  std::vector<std::int32_t> kinds;
  for (const auto& [kind, entry] : *held->passive_table) kinds.push_back(static_cast<std::int32_t>(kind));
  EXPECT_EQ(kinds, std::vector<std::int32_t>{9}) << "what the hold gave is gone";
  EXPECT_FALSE(on_floor(held));
  EXPECT_TRUE(on_floor(spared));
}

TEST_F(SummonEffects, RandomSummonBringsAtMostOnePerCandidateEvenOnAForbiddingFloor) {
  forbid();
  for (std::int32_t id : {kBrought, kOther}) ostrel::data::unit_entry_map()[id];
  // The nonzero flag excludes this entry, leaving two candidates.
  ostrel::data::unit_entry_map()[kThird].flag = 1;
  const auto engine = dungeon().summon_shuffle_rng(1);
  // Five units are asked for and two candidates exist, so two come; the forbidding context does
  // not stop this effect.
  EXPECT_TRUE(run<r_summon_t>(5, 0, 0));
  auto ids = target_ids();
  // The pick is shuffled, so the ids are sorted to compare the set and not the order.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int32_t>{kBrought, kOther})) << "an excluded entry is no candidate";
  EXPECT_TRUE(on_floor(enemy)) << "nothing is withdrawn";
  auto moved = engine;
  moved.step();
  EXPECT_EQ(dungeon().summon_shuffle_rng(1).x, moved.x);
  EXPECT_FALSE(run<r_summon_t>(5, 0, 0)) << "both are on the floor now";
}

}  // namespace
