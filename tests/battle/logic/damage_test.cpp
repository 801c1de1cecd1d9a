/*
 * Checks the single stages of the damage calculation on plain numbers, with no world or units. A
 * value passes through defence, multiplier, attribute and floor factor in that order, and
 * finish_damage() then truncates it and applies the flags of damage_finish_t. The percent chances
 * and the random draw behind them are tested on their own. Expected values are exact doubles,
 * because some results differ from a whole number only in the last bit.
 */
#include "battle/logic/damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/xorshift.h"

namespace {

namespace logic = ostrel::battle::logic;
using logic::damage_finish_t;

double below(double x) { return std::nextafter(x, 0.0); }

TEST(Damage, FinishingRulesGiveExactDoubles) {
  struct case_t {
    const char* name;
    double v;
    damage_finish_t in;
    double expected;
  };
  // Starts from maximum and current HP of 100 with no flag set by the test, so each row below
  // names only what it changes.
  const auto with = [](auto set) {
    damage_finish_t in;
    in.max_hp = 100.0;
    in.hp = 100.0;
    set(in);
    return in;
  };
  // Lethal ignores the computed 12 and uses the maximum: just below 250 + 1. Decisive goes to just
  // below a power of ten: 345 and 120 give 1000, while a value of 1000 gives 10000. Keep alive
  // limits the damage to HP less 1.0000000000000002; at 10 HP that subtraction rounds to exactly
  // 9, so 12 becomes 9 and 5 stays 5. When no_damage and lethal are both set, no_damage wins.
  const case_t cases[] = {
      {"truncated toward zero", 37.9, with([](auto&) {}), 37.0},
      {"a negative value keeps its sign", -37.9, with([](auto&) {}), -37.0},
      {"lethal on maximum 250", 12.0, with([](auto& in) { in.lethal = true, in.max_hp = 250.0; }), below(251.0)},
      {"decisive, 345 maximum, 120 computed", 120.0,
       with([](auto& in) { in.decisive = true, in.max_hp = 345.0, in.hp = 200.0; }), below(1000.0)},
      {"decisive on a value of 1000 itself", 1000.0, with([](auto& in) { in.decisive = true; }), below(10000.0)},
      {"truncation comes first: the decisive value is no integer", 120.7,
       with([](auto& in) { in.decisive = true, in.max_hp = 345.0; }), below(1000.0)},
      {"keep alive at 1 HP", 50.0, with([](auto& in) { in.keep_alive = true, in.hp = 1.0; }),
       1.0 - 1.0000000000000002},
      {"keep alive with HP to spare", 5.0, with([](auto& in) { in.keep_alive = true, in.hp = 10.0; }), 5.0},
      {"lethal kept alive", 12.0, with([](auto& in) { in.lethal = true, in.keep_alive = true, in.hp = 10.0; }),
       10.0 - 1.0000000000000002},
      {"one point", 80.0, with([](auto& in) { in.one_point = true; }), 1.0},
      {"the floor's cap for a friendly defender", 40.0, with([](auto& in) { in.at_most_one = true; }), 1.0},
      {"no damage", 80.0, with([](auto& in) { in.no_damage = true, in.lethal = true; }), 0.0},
      {"immune", 80.0, with([](auto& in) { in.immune = true; }), 0.0},
      {"a huge hit saturates, never a heal", 1e300, with([](auto&) {}), 2147483647.0},
      {"a huge negative value saturates too", -1e300, with([](auto&) {}), -2147483648.0},
      {"NaN gives 0", std::numeric_limits<double>::quiet_NaN(), with([](auto&) {}), 0.0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::finish_damage(c.v, c.in), c.expected);
  }
}

// A fixed attack of 30 on a defender without passives, on a floor whose
// factors are 1: the stages in the attack's order.
TEST(Damage, AFixedAttackWithAndWithoutDefence) {
  struct case_t {
    const char* name;
    bool ignore_defence;
    double defence;
    double expected;
  };
  // 30 - 15 / 2 = 22.5, which finish_damage() cuts to 22. With defence 100 the sum would be 30 -
  // 50 = -20, and the result is held at 1.
  for (const case_t c : {case_t{"defence ignored", true, 15.0, 30.0}, case_t{"half of 15 off", false, 15.0, 22.0},
                         case_t{"at least 1", false, 100.0, 1.0}}) {
    SCOPED_TRACE(c.name);
    double v = 30.0;
    v = logic::after_defence(v, false, c.ignore_defence, c.defence);
    v = logic::after_multiplier(v, 1.0, 1.0f, 0);
    v = logic::after_attribute(v, 0.0, 0.0);
    v = logic::after_floor_factor(v, 1.0, false);
    EXPECT_EQ(logic::finish_damage(v, {}), c.expected);
  }
}

TEST(Damage, StageRules) {
  // 10 * 1.5 + 2 = 17: the factor scales the base and the flat part is added after it.
  EXPECT_EQ(logic::scaled_base(10.0, 1.5f, 2.0f, 0), 17.0);
  EXPECT_EQ(logic::scaled_base(10.0, 1.5f, 2.0f, -1), 10.0) << "the negative sign rule keeps the base";
  EXPECT_EQ(logic::after_defence(10.0, true, false, 40.0), 10.0) << "a critical hit skips defence";
  EXPECT_EQ(logic::after_multiplier(10.0, 1.5, 0.5f, 0), 7.5) << "a final factor below 1 scales";
  // The excess joins the multiplier and is not a second factor: 10 * (1.5 + 0.25) = 17.5, where
  // multiplying would give 18.75.
  EXPECT_EQ(logic::after_multiplier(10.0, 1.5, 1.25f, 0), 17.5) << "one of 1 or more adds its excess";
  EXPECT_EQ(logic::after_multiplier(10.0, 1.5, 0.5f, -1), 15.0) << "not under the negative sign rule";
  EXPECT_EQ(logic::after_multiplier(10.0, 0.0, 1.0f, 0), 1.0);
  EXPECT_EQ(logic::attribute_resistance(0.5, 0.25, 0.5), 0.5);
  EXPECT_EQ(logic::attribute_resistance(0.0, 0.25, 0.5), 0.25);
  // Bonus and resistance are summed before scaling: 10 * (1 + 0.5 - 0.25) = 12.5.
  EXPECT_EQ(logic::after_attribute(10.0, 0.5, 0.25), 12.5);
  // The flat 3 is added after scaling: 10 * 1.5 + 3 = 18, not 13 * 1.5 = 19.5.
  EXPECT_EQ(logic::after_entry(10.0, 3.0, 0.5), 18.0);
  EXPECT_EQ(logic::after_floor_factor(0.0, 1.5, true), 1.0) << "a factor above 1 lifts 0 to 1";
  EXPECT_EQ(logic::after_floor_factor(10.0, 0.5, true), 10.0) << "a reflecting defender ignores a factor below 1";
  EXPECT_EQ(logic::after_floor_factor(10.0, 0.5, false), 5.0);
  EXPECT_EQ(logic::after_floor_factor(0.0, 1.0, false), 0.0);
}

TEST(Damage, PercentChances) {
  struct case_t {
    std::int8_t critical, miss, decisive;
    double critical_chance, decisive_chance;
  };
  // 60 + 30 + 30 is over 100, so the chances are shares of the 90 left beside the miss. 10 + 10 +
  // 10 stays under 100 and the values are plain percents. 50 + 50 is exactly 100 and already
  // counts as shares: 50 / 50 = 1. With a miss of 100 nothing is left to share, and the answer is
  // 0, not 0 / 0.
  const case_t cases[] = {
      {60, 30, 30, 60.0 / 90.0, 30.0 / 90.0},
      {10, 10, 10, 0.1, 0.1},
      {0, 0, 0, 0.0, 0.0},
      {0, 100, 0, 0.0, 0.0},
      {50, 50, 0, 1.0, 0.0},
  };
  for (const case_t& c : cases) {
    // Converted to int because std::int8_t would be printed as a character.
    SCOPED_TRACE(testing::Message() << int{c.critical} << "/" << int{c.miss} << "/" << int{c.decisive});
    EXPECT_EQ(logic::critical_chance_of(c.critical, c.miss, c.decisive), c.critical_chance);
    EXPECT_EQ(logic::decisive_chance_of(c.critical, c.miss, c.decisive), c.decisive_chance);
  }
}

TEST(Damage, SureChancesDrawNothing) {
  ostrel::Xorshift::xorshift_t<32> stream;
  stream.x = 12345;
  struct case_t {
    double chance;
    bool result;
  };
  for (const case_t c : {case_t{1.0, true}, {7.0, true}, {0.0, false}, {-1.0, false},
                         {std::numeric_limits<double>::quiet_NaN(), false}}) {
    EXPECT_EQ(logic::chance_succeeds(stream, c.chance), c.result);
    EXPECT_EQ(stream.x, 12345u);
  }
  // The copy takes the one expected draw first; equal states afterwards show that
  // chance_succeeds() took exactly one too.
  auto copy = stream;
  const bool expected = copy.canonical() < 0.5;
  EXPECT_EQ(logic::chance_succeeds(stream, 0.5), expected);
  EXPECT_EQ(stream.x, copy.x) << "one draw";
}

}  // namespace
