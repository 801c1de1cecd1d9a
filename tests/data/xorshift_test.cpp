/*
 * Pins the number sequences of the two xorshift engines and of the helpers built on them. Each
 * engine starts from a fixed seed, and where the draw count matters its state is compared with an
 * expected state or with a second engine moved on by a known number of steps, so an extra draw
 * fails even when the value is right. The id and clock sources that two tests replace are global
 * and must be put back.
 */
#include "data/xorshift.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "base/clock.h"
#include "base/uid.h"

namespace {

using ostrel::Xorshift::xorshift_t;

// Golden outputs from Marsaglia's example seeds, traced by hand from the
// published steps.
TEST(Xorshift, ThirtyTwoBitEngineGivesItsGoldenSequence) {
  xorshift_t<32> g{2463534242u};
  // A draw is the state without its lowest bit, so 31 bits wide: the fifth state 3532304609 gives
  // the last draw, 1766152304.
  const std::uint32_t draws[] = {361735857u, 1248683453u, 1032072400u, 1004022591u, 1766152304u};
  for (std::uint32_t d : draws) EXPECT_EQ(g(), d);
  EXPECT_EQ(g.x, 3532304609u);
}

TEST(Xorshift, SixtyFourBitEngineGivesItsGoldenSequence) {
  xorshift_t<64> g;
  g.set_state(88172645463325252ull);
  const std::uint64_t states[] = {8748534153485358512ull, 3040900993826735515ull, 3453997556048239312ull,
                                  16431732851926010853ull, 8204724074003728306ull};
  for (std::uint64_t s : states) {
    EXPECT_EQ(g(), static_cast<std::uint32_t>(s));
    EXPECT_EQ(g.state(), s);
  }
  // Shifts and exclusive ors of 0 give 0, so an engine that was never seeded draws 0.
  xorshift_t<64> zero;
  EXPECT_EQ(zero(), 0u);
}

TEST(Xorshift, CanonicalDoublesUseTwoDraws) {
  xorshift_t<32> g32{2463534242u};
  // The second draw carries the high bits: 1248683453 / 2^31 is about 0.58146, and the first draw
  // only adds the digits below.
  EXPECT_EQ(g32.canonical(), 0.5814635442422919);
  xorshift_t<32> after32{2463534242u};
  EXPECT_EQ(g32.x, after32.discard(2).x);

  xorshift_t<64> g64;
  g64.set_state(88172645463325252ull);
  EXPECT_EQ(g64.canonical(), 0.6803706651515927);
  EXPECT_EQ(g64.state(), 3040900993826735515ull);
}

TEST(Xorshift, ChanceTestsDrawOnlyBetweenZeroAndOne) {
  struct Case {
    double p;
    bool expected;
    // Draws the call may use. At p <= 0 or p >= 1 the answer is certain and the state stays put;
    // in between, u is compared with p, so 0.68 fails 0.5 and passes 0.7.
    std::uint64_t steps;
  };
  // u = 0.6803706651515927 from the golden seed.
  const Case cases[] = {{1.0, true, 0}, {2.0, true, 0}, {0.0, false, 0}, {-1.0, false, 0},
                        {0.5, false, 2}, {0.7, true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    xorshift_t<64> g;
    g.set_state(88172645463325252ull);
    EXPECT_EQ(ostrel::Xorshift::chance(g, c.p), c.expected);
    xorshift_t<64> ref;
    ref.set_state(88172645463325252ull);
    EXPECT_EQ(g.state(), ref.discard(c.steps).state());
  }
}

TEST(Xorshift, UniformIndexRejectsOverThirtyOneBitDraws) {
  xorshift_t<32> g{2463534242u};
  std::vector<std::uint32_t> small;
  for (int i = 0; i < 8; ++i) small.push_back(ostrel::Xorshift::uniform_index32(g, 10));
  EXPECT_EQ(small, (std::vector<std::uint32_t>{7, 3, 0, 1, 4, 1, 7, 0}));

  // Above 2^31 each index takes two draws.
  xorshift_t<32> wide{2463534242u};
  std::vector<std::uint32_t> large;
  // The two draws form one 62-bit number with the first on top: 361735857 * 2^31 + 1248683453 =
  // 776821839051449789, which leaves 51449789 modulo 3000000000.
  for (int i = 0; i < 4; ++i) large.push_back(ostrel::Xorshift::uniform_index32(wide, 3000000000u));
  EXPECT_EQ(large, (std::vector<std::uint32_t>{51449789u, 556137791u, 904582133u, 750898206u}));

  // n = 1 and n = 0 answer 0 without a draw.
  xorshift_t<32> still{2463534242u};
  EXPECT_EQ(ostrel::Xorshift::uniform_index32(still, 1), 0u);
  EXPECT_EQ(ostrel::Xorshift::uniform_index32(still, 0), 0u);
  EXPECT_EQ(still.x, 2463534242u);

  xorshift_t<32> bits{2463534242u};
  // The same pairing cut to 32 bits: the lowest bit of the first draw, 1 here, lands on bit 31, so
  // 2^31 + 1248683453 = 3396167101.
  EXPECT_EQ(ostrel::Xorshift::all_bits32(bits), 3396167101u);
}

TEST(Xorshift, UniformIntCoversRangesWithTheRightDrawCount) {
  xorshift_t<64> g;
  g.set_state(88172645463325252ull);
  std::vector<int> values;
  // One draw per value, reduced modulo the 11 values of the range and added to -5: 4225635760
  // leaves 5 and gives 0, 2922169755 leaves 10 and gives 5.
  for (int i = 0; i < 8; ++i) values.push_back(ostrel::Xorshift::uniform_int({-5, 5}, g));
  EXPECT_EQ(values, (std::vector<int>{0, 5, 3, 1, 3, 4, 1, 0}));

  xorshift_t<64> one;
  one.set_state(88172645463325252ull);
  EXPECT_EQ(ostrel::Xorshift::uniform_int({5, 5}, one), 5);
  EXPECT_EQ(one.state(), 88172645463325252ull);  // no draw

  xorshift_t<64> full;
  full.set_state(88172645463325252ull);
  // The full range has 2^32 values, one more than 32 bits can count, so the raw draw is added to
  // INT_MIN with unsigned wrapping: 2147483648 + 4225635760 becomes 2078152112.
  EXPECT_EQ(ostrel::Xorshift::uniform_int({INT_MIN, INT_MAX}, full),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(INT_MIN) + 4225635760u));
  EXPECT_EQ(full.state(), 8748534153485358512ull);  // exactly one draw
}

TEST(Xorshift, UniformIntOnThe32BitEngine) {
  xorshift_t<32> g{2463534242u};
  for (int i = 0; i < 64; ++i) {
    const std::int32_t v = ostrel::Xorshift::uniform_int({-5, 5}, g);
    EXPECT_GE(v, -5);
    EXPECT_LE(v, 5);
  }
  xorshift_t<32> one{2463534242u};
  EXPECT_EQ(ostrel::Xorshift::uniform_int({5, 5}, one), 5);
  EXPECT_EQ(one.x, 2463534242u);  // no draw
  xorshift_t<32> full{2463534242u}, bits{2463534242u};
  EXPECT_EQ(ostrel::Xorshift::uniform_int({INT_MIN, INT_MAX}, full),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(INT_MIN) + ostrel::Xorshift::all_bits32(bits)));
  EXPECT_EQ(full.x, bits.x);  // the two draws of all_bits32
}

TEST(Xorshift, WeightedPicksWalkTheList) {
  using entry_t = ostrel::Xorshift::weighted_entry_t<int>;
  const std::vector<entry_t> list = {{1.0, 10}, {2.0, 20}, {1.0, 30}};
  // u = 0.68037... x total.
  struct Case {
    double total;
    int expected;
  };
  const Case cases[] = {{4.0, 20}, {1.0, 10}, {100.0, 30}};  // 2.72 -> 20; 0.68 -> 10; 68 past the end -> last
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    xorshift_t<64> g;
    g.set_state(88172645463325252ull);
    const int* picked = ostrel::Xorshift::pick_weighted<int>(g, list, c.total);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(*picked, c.expected);
  }
  xorshift_t<64> g;
  g.set_state(88172645463325252ull);
  // The weights add up to 4, so this lands where the first case did: 2.72 is past 1 but short of 1
  // + 2.
  EXPECT_EQ(*ostrel::Xorshift::pick_weighted_total<int>(g, list), 20);
  EXPECT_EQ(ostrel::Xorshift::pick_weighted_total<int>(g, std::span<const entry_t>()), nullptr);
}

TEST(Xorshift, ReseededAndDiscardedEnginesContinueAlike) {
  xorshift_t<64> a;
  a.set_state(0x0123456789ABCDEFull);
  for (int i = 0; i < 37; ++i) a();
  xorshift_t<64> b;
  b.set_state(0x0123456789ABCDEFull);
  b.discard(37);
  EXPECT_EQ(a.canonical(), b.canonical());
  EXPECT_EQ(a.state(), b.state());
  const std::uint64_t before = a.state();
  a.discard(0);
  EXPECT_EQ(a.state(), before);
}

TEST(Xorshift, SeedRandomTakesTheFirstTwoIdWords) {
  const auto previous = ostrel::set_uid_source([](std::uint32_t (&w)[4]) {
    w[0] = 0x11111111u;
    w[1] = 0x22222222u;
    w[2] = 3;
    w[3] = 4;
  });
  xorshift_t<64> g;
  g.seed_random();
  EXPECT_EQ(g.hi, 0x11111111u);
  EXPECT_EQ(g.lo, 0x22222222u);
  // A fatal ASSERT above this line would return early and leave the fixed ids in place for later
  // tests.
  ostrel::set_uid_source(previous);
}

TEST(Xorshift, DrawSixtyFourPutsTheFirstDrawHigh) {
  xorshift_t<64> g;
  g.set_state(88172645463325252ull);
  EXPECT_EQ(g.draw64(), static_cast<std::uint64_t>(4225635760u) << 32 | 2922169755u);
}

std::int64_t fixed_ns = 0;
bool fixed_clock(std::int64_t& ns) {
  ns = fixed_ns;
  return true;
}

TEST(Xorshift, StirAdvancesAtMostTwelveSteps) {
  SetClockSource(&fixed_clock);
  for (int i = 0; i < 40; ++i) {
    fixed_ns = static_cast<std::int64_t>(i) * 7'000'000;
    xorshift_t<64> g;
    g.set_state(88172645463325252ull);
    g.stir();
    xorshift_t<64> ref;
    ref.set_state(88172645463325252ull);
    bool matched = false;
    // The states are compared before ref steps on, so a stir of zero steps matches too.
    for (int steps = 0; steps <= 12 && !matched; ++steps) {
      matched = ref.state() == g.state();
      ref();
    }
    EXPECT_TRUE(matched);
  }
  SetClockSource(nullptr);
}

}  // namespace
