/*
 * Tests the effects that give, cure and copy conditions, along with their AI checks, the follow-up
 * to a bad condition and the conditions of a monster phase. SetUp() writes small condition and
 * passive tables, which the effects then look up by id. run() builds the action for a skill row
 * with unit a as user, computes it on one victim with a chosen hit result, and leaves the order
 * and both statuses in the fixture. Tests read the outcome from the victim's condition table and
 * from the flags in those statuses.
 */
#include "battle/logic/effects/conditions/condition_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "battle/act/action.h"
#include "battle/logic/unit_conditions.h"
#include "battle/logic/use/action_factory.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use_context.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
using test_support::fld_record_t;

constexpr std::int32_t poison = 0x24000001;
constexpr std::int32_t sleep = 0x24000003;
constexpr std::int32_t silence = 0x2400000A;
constexpr std::int32_t hold = 0x24000007;
// The smallest 32-bit integer, used in parameters that carry no value. As the condition id of a
// cure it stands for whatever is curable.
constexpr std::int32_t no_chance = static_cast<std::int32_t>(0x80000000u);

// A condition row of the table: (3, 3) turns for every class, +2 for the
// user's side; flags 51 as given. Each condition confers one passive (kind
// 200, curable).
fld_record_t condition_record(std::int32_t id, std::uint8_t flags51 = 0x01) {
  fld_record_t r(54);
  r.i32(0, id);
  // Fills six pairs of 16-bit turns, four bytes to a pair. Level 1 with class 2 is pair 5, at
  // offsets 24 + 20 = 44 and 46, so the last pair ends just before byte 48.
  for (int level = 0; level < 2; ++level)
    for (int c = 0; c < 3; ++c) r.i16(24 + 4 * (level * 3 + c), 3).i16(26 + 4 * (level * 3 + c), 3);
  return r.u8(48, 2).u8(49, 0).u8(51, flags51);
}

class ConditionEffects : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("##########\n#abc1111d#\n##########\n");
    a = unit('a', rule_test::player);
    b = unit('b', rule_test::valet);
    c = unit('c', rule_test::enemy);
    d = unit('d', rule_test::enemy);
    seed_streams(11);
    // The flags decide what the tests can show: the 0x10 on sleep makes it count as bad where
    // poison does not, and the two bits on silence let it be copied where poison stays behind.
    std::vector<fld_record_t> conditions{condition_record(poison), condition_record(sleep, 0x11),
                                         condition_record(silence, 0x20 | 0x40), condition_record(hold)};
    std::vector<fld_record_t> passives;
    // Each passive row takes the id of its condition, which is how the two tables are tied
    // together.
    for (std::int32_t id : {poison, sleep, silence, hold})
      passives.push_back(fld_record_t(48).i32(0, id).i32(12, 200).u8(44, 1));
    // A fatal check in SetUp() keeps the test body from running, so no test goes on without its
    // tables.
    ASSERT_TRUE(test_support::put_fld_table("btCondition", 54, conditions));
    ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, passives));
  }

  // A type-4 record: the condition, row turns, the chance (far NaN).
  rule_test::skill_row_t& condition_row(std::int32_t id, float chance = 100.0f) {
    return skill(0x10000040)
        .code(4)
        .param(0, id)
        .param(1, no_chance)
        .param(2, no_chance)
        .param(3, no_chance)
        .param(4, 0)
        .real(0, chance)
        .real(1, std::nanf(""))
        .real(2, 0.0f)
        .real(3, 0.0f);
  }
  // The row's action computed on the target as a hit.
  bool run(const rule_test::skill_row_t& row, const std::shared_ptr<battle_test::test_unit_t>& victim,
           std::int32_t hits = hit_hit) {
    // Both statuses are fixture members and not locals, so their flags can still be read after
    // run() returns. Each run replaces them, and nothing carries over from the one before.
    user.emplace(a);
    target.emplace(victim);
    order = std::make_unique<act::action_t>(*world, *a, row.row, nullptr, 0, false);
    // The factory picks the action class from the row's type code, so this one helper serves the
    // rows that give, copy or act on greed.
    action = make_action(order.get(), *user, use, row.row, nullptr);
    EXPECT_NE(action, nullptr);
    // Points into the target list of the order made above, so it has to be set again each time the
    // order is replaced.
    subject = &order->targets.emplace_back(*victim);
    subject->hits = hits;
    status_list_t targets{&*target};
    return action->compute_with(*subject, *target, targets);
  }
  // Returns -1 for a condition the unit does not have, which keeps "absent" apart from "no turns
  // left".
  static double turns_of(const battle_test::test_unit_t& u, std::int32_t id) {
    for (const auto& [kind, entry] : u.condition_table)
      if (entry.id == id) return entry.remaining;
    return -1.0;
  }

  std::shared_ptr<battle_test::test_unit_t> a, b, c, d;
  std::optional<unit_status_t> user, target;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<action_t> action;
  act::subject_t* subject = nullptr;
  // Has to stay declared above the use context, because members are initialised in order of
  // declaration and the context reads this pointer.
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t use{no_row, 0, nullptr, 0};
};

// The row's (3, 3) turns with +2 on the user's side: 5 on the ally, 3 on the
// enemy; a miss adds nothing; the status notes the change and, for a bad
// condition, the lowest bad id and the count.
TEST_F(ConditionEffects, AConditionTakesWithTheRowsTurnsBySide) {
  struct case_t {
    const char* name;
    std::shared_ptr<battle_test::test_unit_t> victim;
    std::int32_t id;
    std::int32_t hits;
    bool added;
    double turns;
    std::int32_t bad;
  };
  // The units keep their conditions from case to case. The missed case can reuse the enemy that
  // was poisoned before, because it looks for sleep, which that unit never received.
  const case_t cases[] = {
      {"ally", b, poison, hit_hit, true, 5.0, 0},
      {"enemy", c, poison, hit_hit, true, 3.0, 0},
      {"bad condition", d, sleep, hit_hit, true, 3.0, 1},
      {"missed", c, sleep, hit_missed, false, -1.0, 0},
  };
  for (const case_t& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(run(condition_row(k.id), k.victim, k.hits), k.added);
    EXPECT_DOUBLE_EQ(turns_of(*k.victim, k.id), k.turns);
    EXPECT_EQ(target->flags[status_changed], k.added ? 1 : 0);
    EXPECT_EQ(target->bad_conditions, k.bad);
    EXPECT_EQ(target->lowest_bad_condition, k.bad ? sleep : 0);
  }
}

// Immunity comes before the chance: a passive-3 float of 1 keeps a sure
// condition off.
TEST_F(ConditionEffects, ImmunityComesBeforeASureChance) {
  passive(*b, 3, poison, 1.0f);
  auto& row = condition_row(poison, 500.0f);
  user.emplace(a);
  target.emplace(b);
  // Made without an order, since only is_hit() is asked of it. run() then takes the same row
  // through a full compute, so the immunity is checked on both paths.
  auto made = make_action(nullptr, *user, use, row.row, nullptr);
  auto* effect = dynamic_cast<condition_t*>(made.get());
  ASSERT_NE(effect, nullptr);
  EXPECT_FALSE(effect->is_hit(*target));
  EXPECT_FALSE(run(row, b));
  EXPECT_FALSE(b->find_condition(poison));
}

TEST_F(ConditionEffects, TheAiChecksOfConditionAndRefresh) {
  const auto& give = condition_row(poison).row;
  const auto& cure = skill(0x10000041).code(5).param(0, poison).param(1, 0).param(2, 0).row;
  // The missing id makes this the cure for any curable condition, while the 1 in parameter 1 of
  // the next row makes that cure side-wide.
  const auto& cure_all = skill(0x10000042).code(5).param(0, no_chance).param(1, 0).param(2, 0).row;
  const auto& cure_side = skill(0x10000043).code(5).param(0, poison).param(1, 1).param(2, 0).row;
  auto immune = unit('c', rule_test::valet);
  passive(*immune, 3, poison, 1.0f);
  auto stuck = unit('d', rule_test::enemy);
  row_bits(unit_row(0x100 + 'd'), 0x46, 0x02);
  struct case_t {
    const char* name;
    const ostrel::info::skillinf_t* record;
    std::shared_ptr<battle_test::test_unit_t> candidate;
    std::int32_t afflicted;
    std::int32_t want;
  };
  // Stands on a row of its own, because row 0x100 + 'd' has just been given the bit that keeps a
  // unit from moving.
  const auto enemy = unit('d', rule_test::enemy, &unit_row(0x300));
  const case_t cases[] = {
      {"other side", &give, enemy, 0, ai_counted},
      {"cannot move", &give, stuck, 0, ai_usable},
      {"has it", &give, enemy, poison, ai_usable},
      {"same side", &give, b, 0, ai_counted},
      {"same side immune", &give, immune, 0, ai_usable},
      {"cure what it has", &cure, b, poison, ai_counted},
      {"cure what it lacks", &cure, b, 0, ai_usable},
      {"cure any curable", &cure_all, b, poison, ai_counted},
      {"side-wide cure", &cure_side, b, poison, ai_usable},
  };
  for (const case_t& k : cases) {
    SCOPED_TRACE(k.name);
    // Several cases share a candidate, so its table is emptied first; otherwise the poison of one
    // case would change the answer of the next.
    k.candidate->condition_table.clear();
    if (k.afflicted) k.candidate->insert_modifier(*ostrel::data::find_condition_row(k.afflicted), 3);
    // The check is looked up by effect type, as the rows that give a condition and those that cure
    // one have different checks.
    const ai_check_t check = ai_checks().find(k.record->effect_type);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(*a, *k.candidate, *k.record, 0), k.want);
  }
}

// A side-wide cure walks the world's units and stops at the first living
// untouchable one; the units it cured join the targets.
TEST_F(ConditionEffects, ARefreshInGlobalModeStopsAtTheFirstUntouchableUnit) {
  const auto* row = ostrel::data::find_condition_row(poison);
  for (const auto& u : {a, b, c, d}) u->insert_modifier(*row, 3);
  // Byte 70 is 0x46, so this is the same row bit that marks the unit that cannot move in the AI
  // test above.
  row_bits(unit_row(0x100 + 'c'), 70, 0x02);
  auto& cure = skill(0x10000043).code(5).param(0, poison).param(1, 1).param(2, 1);
  user.emplace(a);
  auto made = make_action(nullptr, *user, use, cure.row, nullptr);
  auto* refresh = dynamic_cast<refresh_t*>(made.get());
  ASSERT_NE(refresh, nullptr);
  status_list_t targets;
  refresh->global_after_compute(targets, 2);
  EXPECT_FALSE(a->find_condition(poison));
  EXPECT_FALSE(b->find_condition(poison));
  EXPECT_TRUE(c->find_condition(poison));
  // This unit could have been cured, but it comes after the untouchable one and the walk has
  // already ended. That leaves a and b as the two targets counted below.
  EXPECT_TRUE(d->find_condition(poison));
  EXPECT_EQ(targets.size(), 2u);
}

TEST_F(ConditionEffects, GreedTakesOnlyOnAUnitWithPassive78) {
  // The last id is not among the conditions that SetUp() writes, so the test looks only for poison
  // or sleep.
  auto& row = skill(0x10000047).code(47).param(0, 4).param(1, poison).param(2, sleep).param(3, 0x24000099);
  EXPECT_FALSE(run(row, c));
  EXPECT_TRUE(c->condition_table.empty());
  // The same row failed just before, so the passive is the only thing that can make the second run
  // succeed.
  passive(*c, 78);
  EXPECT_TRUE(run(row, c));
  const bool one = c->find_condition(poison) != c->find_condition(sleep);
  EXPECT_TRUE(one);
  EXPECT_EQ(target->flags[status_changed], 1);
}

// Only conditions copyable between the two sides pass, with their turns.
TEST_F(ConditionEffects, CopyingPassesTheCopyableConditions) {
  // Both conditions start with 7 turns, a number the row tables never give. Finding 7 on the enemy
  // shows that the turns were copied and not worked out afresh.
  a->insert_modifier(*ostrel::data::find_condition_row(silence), 7);
  a->insert_modifier(*ostrel::data::find_condition_row(poison), 7);
  auto& row = skill(0x10000061).code(61);
  EXPECT_TRUE(run(row, c));
  EXPECT_DOUBLE_EQ(turns_of(*c, silence), 7.0);
  EXPECT_FALSE(c->find_condition(poison));
}

// A unit with passive 114 that received a bad condition gives itself the
// passive's condition after the use.
TEST_F(ConditionEffects, ABadConditionCallsUpThePassive114Condition) {
  // The passive has to be there before the follow-up runs, and the follow-up needs run() first,
  // since it works on the order, the user and the target status that the sleep leaves behind.
  passive(*c, 114, poison);
  EXPECT_TRUE(run(condition_row(sleep), c));
  auto after = make_bad_condition(order.get(), *user, use, nullptr);
  ASSERT_NE(after, nullptr);
  status_list_t targets{&*target};
  // The cast to a reference throws if the action lacks this interface, so a wrong type cannot pass
  // unnoticed.
  dynamic_cast<has_global_after_compute_t&>(*after).global_after_compute(targets, 2);
  EXPECT_TRUE(c->find_condition(poison));
  // Giving the sleep raises this flag, as the first test shows, and after the follow-up it must be
  // back at 0 although poison was added.
  EXPECT_EQ(target->flags[status_changed], 0);
}

// A hold made by a condition marks the user and links the two units.
TEST_F(ConditionEffects, AHoldConditionLinksTheUnits) {
  EXPECT_TRUE(run(condition_row(hold), c));
  EXPECT_TRUE(user->began_hold);
  EXPECT_TRUE(a->hug.engaged());
  EXPECT_TRUE(c->hug.engaged());
}

// The monster phase's conditions: the phase skill's condition records, with
// the turns for the unit's side and no side byte (no user gives them).
TEST_F(ConditionEffects, ThePhaseConditionsTakeTheTurnsOfTheUnitsSide) {
  // Offsets 36, 40 and 44 hold the turns for the player's side, an enemy and a boss, which gives
  // the 4, 6 and 8 expected below. The second record names a condition that is not in the table,
  // and the call must still answer true.
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88, {fld_record_t(88).i32(0, 0x01000055).i32(28, 4).i32(32, poison).i32(36, 4).i32(40, 6).i32(44, 8),
                      fld_record_t(88).i32(0, 0x01800055).i32(28, 4).i32(32, 0x24000077).i32(36, 4)}));
  auto boss = unit('d', rule_test::boss, &unit_row(0x300));
  struct case_t {
    std::shared_ptr<battle_test::test_unit_t> u;
    double turns;
  };
  for (const case_t& k : {case_t{a, 4.0}, case_t{c, 6.0}, case_t{boss, 8.0}}) {
    EXPECT_TRUE(apply_phase_conditions(*k.u));
    EXPECT_DOUBLE_EQ(turns_of(*k.u, poison), k.turns);
  }
}

}  // namespace
