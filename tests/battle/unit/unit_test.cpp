/*
 * Checks the basic rules of a battle unit on units built from simple rows, without saving or
 * loading: how seeds come from the serial, how hit points are limited, when a unit may speak, what
 * a change of row keeps, and how a hold is directed and released. Most tests write hp_value
 * directly, which sets a state without going through a setter.
 */
#include "battle/unit/unit.h"

#include <gtest/gtest.h>

#include "tests/battle/support/battle_fixture.h"
#include "tests/support/fld_tables.h"

namespace {

using battle_test::BattleTest;
using namespace ostrel::battle::unit;

// Fixed results guard the seed arithmetic: any change to it would alter the random draws of every
// unit. With a table of zeros, the serial alone decides both words.
TEST(UnitSeeds, FollowTheSerialAndTheSeedTable) {
  const std::uint32_t table[4] = {1, 2, 3, 4};
  const auto [first, second] = unit_seed_words(0x20000001u, table);
  EXPECT_EQ(second, 0x10u);
  EXPECT_EQ(first, 0x40000u);
  const std::uint32_t zeros[4] = {0, 0, 0, 0};
  EXPECT_EQ(unit_seed_words(0x20000123u, zeros), std::make_pair(0xCBBF7A44u, 0x0139408Du));
}

TEST_F(BattleTest, HitPointsAreCappedAndTheMaximumNeverFallsBelowOne) {
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {2, 3});
  // The area is the cell plus one in each direction, so {2, 3} becomes the rectangle from 2, 3 to
  // 3, 4 with its far edges excluded.
  EXPECT_EQ(u->area, (ostrel::stratum::rect_t{2, 3, 3, 4}));
  EXPECT_EQ(u->seeds.lo, unit_seed_words(u->serial, {1, 2, 3, 4}).first);
  EXPECT_DOUBLE_EQ(u->max_hp(), 1.0) << "all parameters 0";
  u->hp_value = 5.0;
  EXPECT_DOUBLE_EQ(u->hp_capped(), 1.0);
  // Anything under one whole point counts as none, so 0.5 reads as 0.0 although the stored value
  // stays.
  u->hp_value = 0.5;
  EXPECT_DOUBLE_EQ(u->hp_capped(), 0.0);
}

// With a maximum of 100 the limit is 100 / 5 = 20. Exactly 20 is still danger and 21 is not.
TEST_F(BattleTest, DangerAtOneFifthOfTheMaximumWhenTheConstantIsAbsent) {
  auto row = battle_test::unit_row(1);
  row.params[0] = 100.0f;
  auto u = make_unit(&row, {0, 0});
  ASSERT_DOUBLE_EQ(u->max_hp(), 100.0);
  u->hp_value = 20.0;
  EXPECT_TRUE(u->in_danger());
  u->hp_value = 21.0;
  EXPECT_FALSE(u->in_danger());
  u->hp_value = 0.5;
  EXPECT_TRUE(u->in_danger());
}

// The mute condition silences voices 1 and 16 but not 22. Once the unit is dead, and no longer
// muted, it turns round: 22 is refused and 16 allowed.
TEST_F(BattleTest, VoicesFollowLifeAndTheMuteCondition) {
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {0, 0});
  ostrel::data::condition_entry_t mute;
  mute.id = unit_t::condition_mute;
  u->condition_table.emplace(3, mute);
  u->hp_value = 5.0;
  EXPECT_TRUE(u->may_voice(22));
  EXPECT_FALSE(u->may_voice(1));
  EXPECT_FALSE(u->may_voice(16));
  u->condition_table.clear();
  u->hp_value = 0.0;
  EXPECT_FALSE(u->may_voice(22));
  EXPECT_TRUE(u->may_voice(16));
}

TEST_F(BattleTest, ChangingToTheSameRowKeepsTheCaches) {
  auto row = battle_test::unit_row(1);
  auto other = battle_test::unit_row(2);
  auto u = make_unit(&row, {0, 0});
  // The address is kept, not the value, so a rebuilt cache would be noticed.
  const basic_attack_t* attack = &u->level_variant();
  EXPECT_FALSE(u->change_data(&row, false, 0));
  EXPECT_EQ(&u->level_variant(), attack);
  EXPECT_TRUE(u->change_data(&other, false, 0));
  EXPECT_EQ(u->data, &other);
  EXPECT_EQ(u->race, &row);
}

// A step is 10000. The count rounds toward zero and the rest keeps the sign: -25000 gives -2 steps
// and leaves -5000.
TEST(UnitSteps, WholeStepsKeepTheSign) {
  struct {
    std::int32_t in, steps, rest;
  } cases[] = {{9999, 0, 9999}, {25000, 2, 5000}, {-25000, -2, -5000}, {10000, 1, 0}};
  for (const auto& c : cases) {
    std::int32_t v = c.in;
    EXPECT_EQ(take_whole_steps(v), c.steps) << c.in;
    EXPECT_EQ(v, c.rest) << c.in;
  }
}

TEST_F(BattleTest, HoldDirectionsAndRelease) {
  auto row = battle_test::unit_row(1);
  auto holder = make_unit(&row, {5, 5});
  auto east = make_unit(&row, {6, 5});
  auto north_west = make_unit(&row, {4, 4});
  auto same = make_unit(&row, {5, 5});
  EXPECT_EQ(make_hug(*east, *holder)->dir, 2);
  EXPECT_EQ(make_hug(*north_west, *holder)->dir, 7);
  // A holder has one relation at a time, so taking the second unit frees the first.
  EXPECT_TRUE(east->hug.lock() == nullptr) << "the holder's new relation released the old one";
  EXPECT_EQ(make_hug(*same, *holder)->dir, 0);
  EXPECT_TRUE(holder->hug.engaged());
  EXPECT_TRUE(same->hug.engaged());
  holder->hug.reset();
  EXPECT_FALSE(same->hug.engaged());
}

}  // namespace
