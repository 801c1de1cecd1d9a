/*
 * Checks an enemy's own bookkeeping: level, hit points, carried items, stock, form and random
 * engines. Each test makes its enemy through the fixture without a world, changes it through its
 * methods and reads the effect back, often from race_data, the record where level, form, stock and
 * carried items are kept. Several setters return what they really did, such as the amount of stock
 * added, so the tests check the answer as well as the stored value.
 */
#include "battle/unit/enemy_unit.h"

#include <gtest/gtest.h>

#include <climits>

#include "battle/unit/unit_memory.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using battle_test::BattleTest;
using namespace ostrel::battle::unit;
using ostrel::data::item_t;

class EnemyUnit : public BattleTest {
 protected:
  // The first parameter becomes the maximum hit points, so the percentages in these tests are
  // taken of 50.
  void SetUp() override {
    BattleTest::SetUp();
    row.params[0] = 50.0f;
  }
  // The common unit arguments are assigned to the base part of the enemy's, and the level is set
  // after them. The row is a fixture member and the table is static, so both outlive the enemy.
  std::shared_ptr<enemy_unit_t> make_enemy(std::int32_t level, std::uint32_t type = 0x0100) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    enemy_args_t args;
    static_cast<unit_args_t&>(args) = unit_args_new(nullptr, counter, &row, {3, 3}, 4, type, table);
    args.level = level;
    return std::make_shared<enemy_unit_t>(args);
  }

  ostrel::info::unitinf_t row = battle_test::unit_row(500);
};

TEST_F(EnemyUnit, ANewEnemyStartsAtItsLevelWithFullHitPoints) {
  auto e = make_enemy(7);
  EXPECT_EQ(e->level(), 7);
  EXPECT_EQ(e->highest_level(), 7);
  EXPECT_EQ(e->race_data().recorded_level, 7);
  EXPECT_EQ(e->level_cap(), 0x7FFF);
  EXPECT_DOUBLE_EQ(e->hp(), 50.0);
  EXPECT_EQ(e->watch_state, 1);
  EXPECT_FALSE(e->hidable);
}

// Storing 80 without the heal flag lifts the maximum from 50 to 80 while the nominal one stays 50.
// A heal to 90 then stops at 80.
TEST_F(EnemyUnit, StoredHitPointsAboveTheMaximumAreTheCeiling) {
  auto e = make_enemy(1);
  e->set_hp(80.0, false);
  EXPECT_DOUBLE_EQ(e->max_hp(), 80.0);
  EXPECT_FALSE(e->set_hp(90.0, true));
  EXPECT_DOUBLE_EQ(e->hp(), 80.0) << "healing stops at the stored value";
  EXPECT_DOUBLE_EQ(e->nominal_max_hp(), 50.0);
}

TEST_F(EnemyUnit, AHugeHealIsCappedAtTheMaximum) {
  auto e = make_enemy(1);
  e->set_hp(10.0, false);
  EXPECT_FALSE(e->set_hp(100000.0, true));
  EXPECT_DOUBLE_EQ(e->hp(), 50.0);
  // Without the heal flag a value above the ceiling is stored and reported.
  EXPECT_TRUE(e->set_hp_capped(70.0, false, 60.0));
  EXPECT_DOUBLE_EQ(e->hp(), 70.0);
}

// The threshold runs from 10% of 50 hit points at level 1, which is 5, to 40% at level 100, which
// is 20. On a straight line level 50 gives about 24.8%, or 12.42, just above the 12.4 tried. A
// unit of type 0x0300 has 20% at level 100, which is 10. The threshold itself counts as danger.
TEST_F(EnemyUnit, DangerThresholdGrowsWithTheLevel) {
  struct case_t {
    const char* name;
    std::int32_t level;
    std::uint32_t type;
    double hp;
    bool danger;
  };
  const case_t cases[] = {
      {"level 1 at 10%", 1, 0x0100, 5.0, true},       {"level 1 above 10%", 1, 0x0100, 5.5, false},
      {"level 100 at 40%", 100, 0x0100, 20.0, true},  {"level 100 above 40%", 100, 0x0100, 20.5, false},
      {"level 50 midway", 50, 0x0100, 12.4, true},    {"no hit points", 1, 0x0100, 0.5, true},
      {"special at 20%", 100, 0x0300, 10.0, true},    {"special above 20%", 100, 0x0300, 10.5, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = make_enemy(c.level, c.type);
    e->set_hp(c.hp, false);
    EXPECT_EQ(e->in_danger(), c.danger);
  }
}

// Items come back last in, first out, both one by one and all at once. Id 0 stands for no item:
// carrying it does nothing, and it is what a take from an empty list returns.
TEST_F(EnemyUnit, TheLastCarriedItemIsTakenFirst) {
  auto e = make_enemy(1);
  e->carry(battle_test::test_item(0, false));
  EXPECT_TRUE(e->race_data().carried.empty()) << "an empty item is not carried";
  e->carry(battle_test::test_item(11, true));
  e->carry(battle_test::test_item(12, false));
  const auto all = [](const item_t&) { return true; };
  EXPECT_TRUE(e->any_carried([](const item_t& i) { return i.id == 11; }));
  EXPECT_EQ(e->take_carried_if(all).id, 12);
  const item_t first = e->take_carried_if(all);
  EXPECT_EQ(first.id, 11);
  EXPECT_EQ(first.holder, 0) << "a carried single item is worn by nobody";
  EXPECT_EQ(e->take_carried_if(all).id, 0);
  e->carry(battle_test::test_item(13, false));
  e->carry(battle_test::test_item(14, false));
  const auto taken = e->take_carried();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].id, 14);
  EXPECT_FALSE(e->any_carried(all));
}

// add_stock returns the change really made: nothing for -5, which does not even start a stock, and
// 3 of the 10 asked when only 3 are left below INT_MAX.
TEST_F(EnemyUnit, StockSaturatesAndNeverRunsBelowZero) {
  auto e = make_enemy(1);
  EXPECT_EQ(e->add_stock(-5), 0);
  EXPECT_FALSE(e->race_data().has_stock);
  EXPECT_EQ(e->add_stock(INT_MAX - 3), INT_MAX - 3);
  EXPECT_EQ(e->add_stock(10), 3);
  EXPECT_EQ(e->stock_of(nullptr), INT_MAX);

  auto f = make_enemy(1);
  stock_effect_t effect;
  effect.type = enemy_unit_t::stock_effect_type;
  effect.step.mode = 0;
  effect.step.fixed_value = 5;
  const std::int32_t d = ostrel::data::step_value(effect.step, 1);
  ASSERT_EQ(d, 5);
  EXPECT_EQ(f->stock_of(&effect), d) << "without stock the record's default";
  EXPECT_EQ(f->stock_of(nullptr), 0);
  stock_effect_t other = effect;
  other.type = 61;
  // An effect of another type uses nothing. With the right type the default of 5 is the starting
  // stock: using 1 leaves 4, asking for INT_MAX takes those 4, and the next use gets 0.
  EXPECT_EQ(f->use_stock(other, 1), 0);
  {
    EXPECT_EQ(f->use_stock(effect, 1), 1);
    EXPECT_EQ(f->stock_of(&effect), d - 1);
    EXPECT_EQ(f->use_stock(effect, INT_MAX), d - 1) << "never below zero";
    EXPECT_EQ(f->use_stock(effect, 1), 0);
  }
}

TEST_F(EnemyUnit, SettingTheSameLevelChangesNothing) {
  auto e = make_enemy(5);
  // Set by hand to see which calls drop it: the same level must keep the encoded bytes, a new
  // level must make them invalid.
  e->race_data().encoded_valid = true;
  const auto same = e->set_level(5);
  EXPECT_EQ(same.kind, 0);
  EXPECT_TRUE(e->race_data().encoded_valid);
  e->set_level(8);
  EXPECT_EQ(e->level(), 8);
  EXPECT_EQ(e->race_data().recorded_level, 8);
  EXPECT_FALSE(e->race_data().encoded_valid);
  // Going down moves the current and the recorded level but not the highest one reached.
  e->set_level(3);
  EXPECT_EQ(e->level(), 3);
  EXPECT_EQ(e->highest_level(), 8);
  EXPECT_EQ(e->race_data().recorded_level, 3);
  EXPECT_EQ(e->add_exp(100).kind, 0);
}

// The same row is no change and returns false. Another row is recorded by its id, 501, and a
// return to the enemy's own row is recorded as 0, not as 500.
TEST_F(EnemyUnit, AFormChangeIsRecordedAgainstTheRaceRow) {
  auto e = make_enemy(1);
  auto other = battle_test::unit_row(501);
  EXPECT_FALSE(e->change_data(&row, false, 0));
  EXPECT_TRUE(e->change_data(&other, false, 0));
  EXPECT_EQ(e->race_data().form, 501);
  EXPECT_TRUE(e->change_data(&row, true, 0));
  EXPECT_EQ(e->race_data().form, 0);
  EXPECT_NE(e->type & 0x0400u, 0u);
}

}  // namespace

namespace {

TEST_F(EnemyUnit, OnlyASpecialEnemyStirsItsEnginesAndItsAiMemoryWhenMade) {
  EXPECT_EQ(make_enemy(1, 0x0100)->ai, nullptr);
  const auto special = make_enemy(1, 0x0300);
  ASSERT_NE(special->ai, nullptr);
  // Each engine drifted at most twelve steps from where the stirred seed puts it.
  const auto within = [](ostrel::Xorshift::xorshift_t<64> from, std::uint64_t state, int skip) {
    // The engine is taken by value, so the search does not move the enemy's own seed. It tries 13
    // states, from 0 to 12 steps past the skip.
    from.discard(skip);
    for (int i = 0; i <= 12; ++i, from.discard(1))
      if (from.state() == state) return true;
    return false;
  };
  // The skips are the engines' starting distances from the seed: 1 step for think_rng and 3 for
  // spare_rng.
  EXPECT_TRUE(within(special->seeds, special->ai->think_rng.state(), 1));
  EXPECT_TRUE(within(special->seeds, special->ai->spare_rng.state(), 3));
}

}  // namespace
