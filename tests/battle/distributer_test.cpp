/*
 * Checks a streak-aware chance roll and weighted picks from a table, comparing the random engine's
 * state before and after a call to tell whether it drew. A chance call reads and updates the last
 * result and streak stored beside the engine, so each case builds a new source. Tables get their
 * upper bound from recompute, which also reorders entries, or from set_total.
 */
#include "battle/distributer.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::battle;

chance_source_t source(bool last, std::int32_t streak) {
  chance_source_t s;
  s.engine.lo = 0xCBBF7A44u;
  s.engine.hi = 0x0139408Du;
  s.last_result = last;
  s.streak = streak;
  return s;
}

TEST(BattleChance, ForcedAndSettledResultsDrawNothing) {
  struct {
    const char* name;
    double p;
    bool last;
    std::int32_t streak;
    bool result;
    bool new_last;
    // A repeated result adds one to the streak (4 becomes 5 when certain); a changed result
    // restarts it at 1.
    std::int32_t new_streak;
  } cases[] = {
      {"low chance after a success", 0.1, true, 1, false, false, 1},
      {"middle band after three", 0.5, true, 3, false, false, 1},
      {"certain", 1.0, true, 4, true, true, 5},
      {"impossible", 0.0, true, 4, false, false, 1},
      {"high chance after a failure", 0.9, false, 1, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chance_source_t s = source(c.last, c.streak);
    const std::uint64_t before = s.engine.state();
    EXPECT_EQ(chance(s, c.p), c.result);
    EXPECT_EQ(s.engine.state(), before);
    EXPECT_EQ(s.last_result, c.new_last);
    EXPECT_EQ(s.streak, c.new_streak);
  }
}

TEST(BattleChance, AShortMiddleRunDrawsPlainly) {
  // One success short of the streak of three that forces a failure at 0.5, so the engine has to
  // advance.
  chance_source_t s = source(true, 2);
  const std::uint64_t before = s.engine.state();
  chance(s, 0.5);
  EXPECT_NE(s.engine.state(), before);
}

TEST(BattleDistributer, TheHeaviestEntryGoesLast) {
  distributer_t<void> two;
  two.entries = {{9.0, 1}, {2.0, 2}};
  two.recompute();
  EXPECT_EQ(two.entries[0].value, 2);
  EXPECT_EQ(two.entries[1].value, 1);
  // The bound is the weight sum less one: 9 + 2 - 1 = 10.
  EXPECT_DOUBLE_EQ(two.high, 10.0);
  distributer_t<void> equal;
  equal.entries = {{9.0, 1}, {9.0, 2}};
  equal.recompute();
  // On a tie the later entry takes the last place, so value 1 stays first.
  EXPECT_EQ(equal.entries[0].value, 1);
  for (std::uint32_t seed = 1; seed < 20; ++seed) {
    distributer_t<void> many;
    many.random.lo = seed;
    many.entries = {{1.0, 1}, {7.0, 2}, {3.0, 3}, {2.0, 4}};
    const std::uint64_t state = many.random.state();
    many.recompute();
    EXPECT_EQ(many.entries.back().value, 2);
    EXPECT_EQ(many.random.state(), state) << "the shuffle draws from a copy";
  }
}

TEST(BattleDistributer, PicksWalkTheWeightsAndFallBack) {
  distributer_t<void> table;
  table.random.lo = 12345;
  table.entries = {{3.0, 7}, {2.0, 8}};
  table.set_total(5.0);
  int sevens = 0;
  int eights = 0;
  for (int i = 0; i < 400; ++i) {
    const std::int32_t v = table.pick(0);
    sevens += v == 7;
    eights += v == 8;
  }
  // An empty table yields 0, so this sum also proves that no pick missed both entries.
  EXPECT_EQ(sevens + eights, 400);
  EXPECT_GT(sevens, eights) << "e in [0, 4): three quarters give 7";
  distributer_t<void> empty;
  const std::uint64_t before = empty.random.state();
  empty.random.lo = 1;
  const std::uint64_t start = empty.random.state();
  EXPECT_EQ(empty.pick(0), 0);
  // Even with nothing to choose from, a pick advances the engine.
  EXPECT_NE(empty.random.state(), start);
  (void)before;
  hitcheck_distributer_t<void> check;
  check.set_total(0.0);
  EXPECT_DOUBLE_EQ(check.check_chance, 0.0);
  check.set_total(3.0);
  EXPECT_DOUBLE_EQ(check.check_chance, 0.1);
}

}  // namespace
