/*
 * Calls passive visitors directly on hand-made entries and checks what they leave in the caller's
 * variables. A visitor is built around references to its outputs and then called once per entry,
 * so results pile up in those variables. Where the return value is checked, the gathering visitors
 * answer false even for an entry they use, and the look-ups answer true on a match.
 */
#include "battle/logic/passive_visitors.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

#include "data/xorshift.h"
#include "tests/battle/support/callback_fixtures.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::info::passiveinf_t;

using rule_test::BattleCallbackWorld;
using rule_test::passive_entry;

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
    // With current at 10, a step of 30 under a ceiling of 12 gains 2, and a ceiling of 9 gains 0,
    // not -1. total starts at 1 so that adding the gain can be told from assigning it.
    double current = 10, total = 1, floor = 7;
    EXPECT_FALSE((trap_regrowth_t{current, total, floor})(passive_entry(c.a, c.b, c.c)));
    EXPECT_EQ(current, 10 + c.gain);
    EXPECT_EQ(total, 1 + c.gain);
    EXPECT_EQ(floor, 5) << "the floor keeps the smaller a in every case";
  }
}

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
    // A negative value moves low and a positive one high. The second argument must be entry_none
    // or the 7 given to the visitor, so the entry with 8 leaves both at 0.
    double low = 0, high = 0;
    EXPECT_FALSE((skill_factor_extremes_t{7, c.flags, low, high})(passive_entry(c.a, c.b, 0, 0, 0.0f, c.value)));
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

TEST(BattleCallbacks, Passive25VariantsClearOnlyTheirBits) {
  // The entry names every bit of both bytes.
  const passiveinf_t all = passive_entry(0xFFFF);
  // 0xFF to 0xC5 clears bits 1, 3, 4 and 5; with false, 0xC7 keeps bit 1. The second byte loses
  // its low four bits either way.
  std::uint8_t first[2] = {0xFF, 0xFF};
  restriction_mask_t{first, true}(all);
  EXPECT_EQ(first[0], 0xC5);
  EXPECT_EQ(first[1], 0xF0);
  std::uint8_t second[2] = {0xFF, 0xFF};
  restriction_mask_t{second, false}(all);
  EXPECT_EQ(second[0], 0xC7) << "bit 1 of the first byte stays";
  EXPECT_EQ(second[1], 0xF0);
}

TEST(BattleCallbacks, LookupsWithoutAMatchLeaveTheirOutputs) {
  const passiveinf_t other = passive_entry(4, 9, 1);
  // Start values that no matching entry here would write, so a stray write by a failed look-up
  // shows.
  std::int32_t range = -1, use = -1;
  bool flag = true;
  EXPECT_FALSE(replaced_range(3, range, flag)(other));
  EXPECT_FALSE(secondary_range(3, range, flag)(other));
  EXPECT_FALSE((passive_store_t{3, use})(other));
  EXPECT_FALSE((passive_find_a_t{3})(other));
  EXPECT_EQ(range, -1);
  EXPECT_TRUE(flag);
  EXPECT_EQ(use, -1);

  EXPECT_TRUE(replaced_range(4, range, flag)(other));
  EXPECT_EQ(range, 9);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(secondary_range(4, range, flag)(other));
  EXPECT_FALSE(flag) << "104 reports a clear c";
  EXPECT_TRUE((passive_store_t{4, use})(other));
  EXPECT_EQ(use, 9);
  EXPECT_TRUE((passive_find_a_t{4})(other));

  std::vector<std::int32_t> found;
  // Matches on the second argument, 9, and stores the first, 4.
  passive_collect_b_t collect{9, found};
  EXPECT_FALSE(collect(other));
  EXPECT_FALSE(collect(passive_entry(5, 8)));
  EXPECT_EQ(found, std::vector<std::int32_t>{4});
}

TEST(BattleCallbacks, ChanceKeepsSureEntriesAndNeverTheUnset) {
  ostrel::Xorshift::xorshift_t<32> engine;
  std::vector<const passiveinf_t*> kept;
  const passiveinf_t sure = passive_entry(0, 0, 0, 0, 0.0f, 1.5f), never = passive_entry(0, 0, 0, 0, 1.0f, 0.0f),
                     unset = passive_entry(0, 0, 0, 0, 0.0f, std::numeric_limits<float>::quiet_NaN());
  // kept receives the addresses of the entries, so they must outlive it. A NaN compares false with
  // every number.
  passive_chance_t chance{1, kept, engine};
  EXPECT_FALSE(chance(sure));
  EXPECT_FALSE(chance(never));
  EXPECT_FALSE(chance(unset));
  EXPECT_EQ(kept, std::vector<const passiveinf_t*>{&sure});
}

TEST_F(BattleCallbackWorld, ConditionalSumAsksForAndAgainstConditions) {
  floor("#a#\n");
  auto u = unit('a');
  afflict(*u, 0x24000005);
  double total = 0;
  conditional_sum_t sum{*u, total};
  // The values are powers of two, so the total names the entries counted: 1 + 2 + 16 = 19. The 4
  // asks for a condition not held, and the 8 is ruled out by one that is.
  sum(passive_entry(0, 0, 0, 0, 1.0f));
  sum(passive_entry(0x24000005, 0, 0, 0, 2.0f));
  sum(passive_entry(0x24000006, 0, 0, 0, 4.0f));
  sum(passive_entry(0, 0x24000005, 0, 0, 8.0f));
  sum(passive_entry(0x24000005, 0x24000006, 0, 0, 16.0f));
  EXPECT_EQ(total, 19.0);
}

TEST_F(BattleCallbackWorld, LevelsKeepTheHighestLevelPerSkillRow) {
  floor("#a#\n");
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88,
      {test_support::fld_record_t(88).i32(0, 0x10000001), test_support::fld_record_t(88).i32(0, 0x10000002)}));
  std::map<std::int32_t, std::int16_t> levels;
  passive_levels_t visit{levels};
  // The level is the low 16 bits of the first argument: 0x00030005 gives 5, and the 2 of the next
  // entry does not lower it.
  visit(passive_entry(0x00030005, 0x10000001, 0x10000777, 0x10000002));
  visit(passive_entry(0x00010002, 0x10000001, entry_none, 0x10000002));
  visit(passive_entry(9, 0x10000002));
  EXPECT_EQ(levels, (std::map<std::int32_t, std::int16_t>{{0x10000001, 5}, {0x10000002, 9}}))
      << "a row the table lacks is passed over; none ends the entry";
}

}  // namespace
