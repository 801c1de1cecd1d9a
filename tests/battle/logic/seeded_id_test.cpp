/*
 * Checks how an id gets its seed: zero gets none, a plain id the default seed, and the two
 * unit-drawn ids a seed drawn from an engine kept in the unit's memory. That engine is made on the
 * first such draw and then carried on, so the sequence of draws decides the seeds. The engine's
 * own stepping is tested as well, since those seeds rest on it.
 */
#include "battle/logic/seeded_id.h"

#include <gtest/gtest.h>

#include "battle/unit/unit_memory.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using ostrel::Xorshift::xorshift_t;
using ostrel::battle::logic::seeded_id_t;

xorshift_t<64> engine(std::uint32_t lo, std::uint32_t hi) {
  xorshift_t<64> g;
  g.lo = lo;
  g.hi = hi;
  return g;
}

TEST(SeededId, PlainIdsCarryTheDefaultSeedAndZeroCarriesNone) {
  EXPECT_EQ(seeded_id_t(0).seed, 0u);
  EXPECT_EQ(seeded_id_t(0x22000001).seed, 0x0139408DCBBF7A44ull);
  EXPECT_EQ(seeded_id_t(0x22000001).seed, seeded_id_t(0x22000001).seed);

  ostrel::data::shared_generator_t rng;
  const seeded_id_t other(0x220000F5, rng, engine(1, 2));
  EXPECT_EQ(other.seed, seeded_id_t::default_seed);
  EXPECT_FALSE(rng) << "only the two unit-drawn ids make the memory's engine";
  EXPECT_EQ(seeded_id_t(0, rng, engine(1, 2)).seed, 0u);
}

TEST(SeededId, UnitDrawnIdsContinueTheMemoryEngine) {
  // The halves join to 0x0139408DCBBF7A44, high word last in the call.
  const xorshift_t<64> seeds = engine(0xCBBF7A44u, 0x0139408Du);
  ostrel::data::shared_generator_t rng;
  const seeded_id_t first(seeded_id_t::unit_drawn_a, rng, seeds);
  ASSERT_TRUE(rng);

  xorshift_t<64> expect = seeds;
  // A new engine skips four outputs, and the next two form the seed, the first as its high half.
  // The second id takes outputs seven and eight with no new skip.
  expect.discard(4);
  const std::uint64_t o1 = expect();
  const std::uint64_t o2 = expect();
  EXPECT_EQ(first.seed, o1 << 32 | o2);
  EXPECT_EQ(rng->state(), expect.state());

  const seeded_id_t second(seeded_id_t::unit_drawn_b, rng, seeds);
  EXPECT_NE(second.seed, first.seed);
  const std::uint64_t o3 = expect();
  const std::uint64_t o4 = expect();
  EXPECT_EQ(second.seed, o3 << 32 | o4);
}

TEST(SeededId, EngineStepMatchesTheSixtyFourBitForm) {
  xorshift_t<64> g = engine(0x12345678u, 0x9ABCDEF0u);
  std::uint64_t x = g.state();
  for (int i = 0; i < 100; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    EXPECT_EQ(g(), static_cast<std::uint32_t>(x));
  }
  // Shifts and xors of zero give zero, so an engine left at zero never leaves it.
  xorshift_t<64> zero;
  EXPECT_EQ(zero(), 0u);
  const std::uint64_t before = g.state();
  g.discard(0);
  EXPECT_EQ(g.state(), before);
}

TEST(SeededId, StirAdvancesAtMostTwelveSteps) {
  for (int i = 0; i < 40; ++i) {
    xorshift_t<64> g = engine(0xCBBF7A44u, 0x0139408Du);
    const xorshift_t<64> start = g;
    g.stir();
    xorshift_t<64> walk = start;
    int steps = 0;
    // The walk may take a thirteenth step: if the stirred state is not met within twelve, steps
    // ends at 13 and the check below fails.
    while (walk.state() != g.state() && steps <= 12) {
      walk.step();
      ++steps;
    }
    EXPECT_LE(steps, 12);
  }
}

}  // namespace

namespace {

class SeededIdOfUnit : public battle_test::BattleTest {};

TEST_F(SeededIdOfUnit, AUnitDrawsFromItsOwnMemoryOnlyForTheUnitDrawnIds) {
  using ostrel::battle::logic::seeded_id_t;
  auto row = battle_test::unit_row(0x21000010);
  auto u = make_unit(&row, {2, 2});
  EXPECT_EQ(seeded_id_t(0x22000001, *u).seed, seeded_id_t::default_seed);
  EXPECT_FALSE(u->log) << "no memory is made for a plain id";
  const seeded_id_t first(seeded_id_t::unit_drawn_a, *u);
  const seeded_id_t second(seeded_id_t::unit_drawn_a, *u);
  ASSERT_TRUE(u->log && u->log->rng);
  EXPECT_NE(first.seed, second.seed);
  ostrel::data::shared_generator_t fresh;
  // A fresh engine started from the unit's seeds repeats the first draw, so drawing must leave
  // those seeds unchanged.
  EXPECT_EQ(seeded_id_t(seeded_id_t::unit_drawn_a, fresh, u->seeds).seed, first.seed);
  EXPECT_EQ(seeded_id_t(0, *u).seed, 0u);
}

}  // namespace
