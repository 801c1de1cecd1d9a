/*
 * Checks how a unit's passives and conditions turn into rates, states, bonuses and skills.
 * Passives sit in passive_table and conditions in condition_table, both keyed by kind and pointing
 * at info rows; the helpers below insert into them directly, while other tests go through
 * insert_modifier and the fld tables. The tests then query the unit, and where a query's inputs
 * change afterwards, they free its caches or make a new unit.
 */
#include <gtest/gtest.h>

#include "battle/unit/unit.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/fld_tables.h"

namespace {

using battle_test::BattleTest;
using test_support::fld_record_t;

// p1 lands in the first argument, a in value and b in factor. The rest stays zero.
ostrel::info::passiveinf_t passive_row(std::int32_t owner, std::int32_t kind, std::int32_t p1, float a = 0.0f,
                                       float b = 0.0f) {
  ostrel::info::passiveinf_t r{};
  r.owner_id = owner;
  r.kind = kind;
  r.args[0] = p1;
  r.value = a;
  r.factor = b;
  return r;
}

// The table entry points at the caller's row, so the row must stay alive as long as the unit is
// queried; a temporary would not do.
void give(battle_test::test_unit_t& u, const ostrel::info::passiveinf_t& row) {
  ostrel::data::passive_t p{row.owner_id, row.variant, &row};
  u.passive_table->emplace(row.kind, std::make_pair(p, 1u));
}

// The key is the row's kind, while the entry carries the owner's id, so has_passive and
// find_condition look for different numbers. strength becomes the amount that ticking wears down.
void afflict(battle_test::test_unit_t& u, const ostrel::info::passiveinf_t& row, double strength = 1.0) {
  u.condition_table.emplace(row.kind, ostrel::data::condition_entry_t{row.owner_id, 0, &row, nullptr, strength});
}

TEST_F(BattleTest, PassivesAreFoundInEitherTable) {
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {0, 0});
  const auto five = passive_row(0x24000001, 5, 0);
  EXPECT_FALSE(u->has_passive(5));
  afflict(*u, five);
  EXPECT_TRUE(u->has_passive(5));
  EXPECT_TRUE(u->find_condition(0x24000001));
  EXPECT_FALSE(u->find_condition(0x24000002));
}

TEST_F(BattleTest, Rate119IsTheLargestNonNegativeValue) {
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {0, 0});
  EXPECT_FLOAT_EQ(u->passive_rate_119(), 1.0f);
  const auto half = passive_row(1, 119, 0, 0.5f);
  const auto two = passive_row(1, 119, 0, 2.0f);
  give(*u, half);
  give(*u, two);
  EXPECT_FLOAT_EQ(u->passive_rate_119(), 2.0f);
  auto v = make_unit(&row, {0, 0});
  // Without a row the rate is 1, but once one exists the search starts from 0. A lone -3 therefore
  // gives 0, not 1.
  const auto negative = passive_row(1, 119, 0, -3.0f);
  give(*v, negative);
  EXPECT_FLOAT_EQ(v->passive_rate_119(), 0.0f);
  const auto list = passive_row(1, 95, 77);
  give(*u, list);
  ASSERT_EQ(u->passive_95_list().size(), 1u);
  // The kind 95 row supplies the 77 but carries no value of its own; the 2 equals the unit's rate
  // from kind 119.
  EXPECT_EQ(u->passive_95_list()[0], std::make_pair(77, 2.0f));
}

TEST_F(BattleTest, TriStatesOfPassives27And28) {
  auto row = battle_test::unit_row(1);
  // Alone, a positive 27 gives -1 and a zero gives 1. A 28 beside it takes over: with 27 at 5 and
  // 28 at 0, the state of 27 is 0 and that of 28 is -1. For 28, a positive value gives 1, and zero
  // or less gives -1.
  struct {
    const char* name;
    int v27;  // -100: absent
    int v28;
    int s27, s28;
  } cases[] = {
      {"neither", -100, -100, 0, 0},   {"27 positive, 28 zero", 5, 0, 0, -1}, {"27 positive", 5, -100, -1, 0},
      {"27 zero", 0, -100, 1, 0},      {"28 positive", -100, 3, 0, 1},       {"28 negative", -100, -2, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = make_unit(&row, {0, 0});
    const auto p27 = passive_row(1, 27, c.v27);
    const auto p28 = passive_row(1, 28, c.v28);
    // -100 is a marker of the case table, not a value to test; its row is built but not given to
    // the unit.
    if (c.v27 != -100) give(*u, p27);
    if (c.v28 != -100) give(*u, p28);
    EXPECT_EQ(u->passive_27_state(), c.s27);
    EXPECT_EQ(u->passive_28_state(), c.s28);
  }
}

TEST_F(BattleTest, ParameterBonusAndSortedKeys) {
  auto row = battle_test::unit_row(1);
  row.params[0] = 50.0f;
  auto u = make_unit(&row, {0, 0});
  const auto hp = passive_row(1, 1, 0, 10.0f, 0.5f);
  const auto outside = passive_row(1, 1, 9, 10.0f, 0.5f);
  give(*u, hp);
  give(*u, outside);
  ostrel::data::param_block_t out{};
  u->passive_bonus(out, {50.0, 1.0, 1.0, 1.0});
  // The flat 10 plus half of the base 50 makes 35, and max_hp adds that to the base for 85. The
  // row with parameter 9 points past the block and adds nothing.
  EXPECT_DOUBLE_EQ(out[0], 35.0);
  EXPECT_DOUBLE_EQ(out[1], 0.0);
  EXPECT_DOUBLE_EQ(u->max_hp(), 85.0);
  auto k = passive_row(1, 32, 9);
  k.args[1] = 4;
  auto k2 = passive_row(1, 32, 4);
  give(*u, k);
  give(*u, k2);
  // The first row brings 9 and 4, the second 4 again. The result is sorted, lists 4 once and skips
  // the unused zero arguments.
  EXPECT_EQ(u->sorted_keys(), (std::vector<std::int32_t>{4, 9}));
}

TEST_F(BattleTest, ModifiersKeepTheStrongestPerKindAndSource) {
  // Two rows share one id with kinds 7 and 8, so a single condition inserts two table entries.
  ASSERT_TRUE(test_support::put_fld_table("btPassive", 48,
                                          {fld_record_t(48).i32(0, 0x24000030).i32(12, 7),
                                           fld_record_t(48).i32(0, 0x24000030).i32(12, 8)}));
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {0, 0});
  ostrel::info::conditioninf_t condition{};
  condition.id = 0x24000030;
  auto first = u->insert_modifier(condition, 3);
  EXPECT_TRUE(first.changed);
  EXPECT_TRUE(first.kinds.empty());
  // Inserting 1 over 3 reports both kinds as already present but keeps the stronger 3. The later 5
  // does replace it, and the table still holds two entries.
  auto second = u->insert_modifier(condition, 1);
  EXPECT_EQ(second.kinds, (std::vector<std::int32_t>{7, 8}));
  ASSERT_EQ(u->condition_table.size(), 2u);
  for (const auto& [kind, e] : u->condition_table) EXPECT_DOUBLE_EQ(e.remaining, 3.0);
  u->insert_modifier(condition, 5);
  ASSERT_EQ(u->condition_table.size(), 2u);
  for (const auto& [kind, e] : u->condition_table) EXPECT_DOUBLE_EQ(e.remaining, 5.0);
  ostrel::info::conditioninf_t unknown{};
  unknown.id = 0x24000031;
  EXPECT_FALSE(u->insert_modifier(unknown, 1).changed);
  EXPECT_TRUE(u->remove_condition(0x24000030).changed);
  EXPECT_TRUE(u->condition_table.empty());
}

TEST_F(BattleTest, TickingWearsDownTheFadingCondition) {
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {0, 0});
  const auto fading = passive_row(ostrel::battle::unit::unit_t::condition_fading, 3, 0);
  // A tick takes off 1, and the entry goes only when the result is below zero: 0.5 is dropped,
  // while 1.0 ends at exactly 0 and stays.
  afflict(*u, fading, 0.5);
  EXPECT_TRUE(u->tick_conditions().changed);
  EXPECT_TRUE(u->condition_table.empty());
  afflict(*u, fading, 1.0);
  EXPECT_FALSE(u->tick_conditions().changed);
  ASSERT_EQ(u->condition_table.size(), 1u);
  EXPECT_DOUBLE_EQ(u->condition_table.begin()->second.remaining, 0.0);
  u->condition_table.emplace(0, ostrel::data::condition_entry_t{});
  const auto change = u->drop_marked_conditions();
  EXPECT_TRUE(change.changed);
  // The reported kinds cover both entries, although one of them is still in the table afterwards.
  EXPECT_EQ(change.kinds, (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(u->condition_table.size(), 1u);
}

TEST_F(BattleTest, BasicAttackFollowsTheMasterRowWindow) {
  ASSERT_TRUE(test_support::put_fld_table(
      "btMaster", 128,
      {fld_record_t(128).i32(0, 1).i32(8, 0x10000011).i16(12, 1).i16(14, 10).i32(20, 0x10000012).i16(24, 10).i16(26, 20)}));
  ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {fld_record_t(88).i32(0, 0x10000012).i32(12, 0x220000AA)}));
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {0, 0});
  // Level 10 lies in both windows, 1 to 10 and 10 to 20, and the later slot wins.
  u->best_level = 10;
  const auto& attack = u->level_variant();
  EXPECT_EQ(attack.id, 0x10000012);
  EXPECT_EQ(attack.code, 0x220000AA);
  // The variant is cached, so a new level has no effect until the caches are freed. attack refers
  // to the cached value and is not read after this.
  u->free_caches();
  u->best_level = 1;
  EXPECT_EQ(u->level_variant().id, 0x10000011);
  EXPECT_EQ(u->level_variant().code, 0x22000001) << "a skill without a row";
  const auto profile = u->attack_profile_main();
  EXPECT_EQ(profile.code, 0x220000F1);
}

TEST_F(BattleTest, RemoversDropTheSkillsTheyRemove) {
  ASSERT_TRUE(test_support::put_fld_table(
      "btMaster", 128,
      {fld_record_t(128).i32(0, 1).i32(8, 0x100000A1).i16(12, 1).i16(14, 99).i32(20, 0x100000B2).i16(24, 1).i16(26, 99),
       fld_record_t(128).i32(0, 2).i32(8, 0x100000A1).i16(12, 1).i16(14, 99)}));
  // The second skill removes the first, but only from a unit that has both. At level 5 the first
  // unit knows both and keeps 0x100000B2; the second never learns that one and keeps 0x100000A1.
  ASSERT_TRUE(test_support::put_fld_table("btRemover", 8, {fld_record_t(8).i32(0, 0x100000A1).i32(4, 0x100000B2)}));
  auto both = battle_test::unit_row(1);
  auto alone = battle_test::unit_row(2);
  auto u = make_unit(&both, {0, 0});
  u->best_level = 5;
  const auto& list = u->skill_list();
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].slot->skill_id, 0x100000B2);
  auto v = make_unit(&alone, {0, 0});
  v->best_level = 5;
  ASSERT_EQ(v->skill_list().entries.size(), 1u);
  EXPECT_EQ(v->skill_list().entries[0].slot->skill_id, 0x100000A1);
}

}  // namespace
