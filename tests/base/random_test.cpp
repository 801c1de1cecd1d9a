#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/random.h"
#include "tests/support/xorshift128_reference.h"

namespace {

using reference_t = test_support::xorshift128_reference_t;

// Runs fn with the shared state set to seed, restoring the state afterwards.
template <class Fn>
void with_seed(const std::uint32_t (&seed)[4], Fn fn) {
  const ostrel::xorshift128_t saved = ostrel::game_random;
  ostrel::seed_game_random(seed);
  fn();
  ostrel::game_random = saved;
}

TEST(GameRandom, FirstDrawFromOneTwoThreeFour) {
  ostrel::xorshift128_t engine{1, 2, 3, 4};
  EXPECT_EQ(engine.next(), 2061u);
}

// Fixed outputs, so the engine can never drift with the reference: from
// 1, 2, 3, 4, and from the 16 seed bytes 00 to 0f copied on as x, y, z, w
// (little-endian words).
TEST(GameRandom, OutputVectors) {
  ostrel::xorshift128_t engine{1, 2, 3, 4};
  for (std::uint32_t expected : {2061u, 6175u, 4u, 8224u, 4194381u, 8396986u}) EXPECT_EQ(engine.next(), expected);
  unsigned char bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i);
  const std::uint32_t seed[4] = {0x03020100u, 0x07060504u, 0x0B0A0908u, 0x0F0E0D0Cu};
  with_seed(seed, [&] {
    ostrel::seed_game_random(bytes);
    EXPECT_EQ(ostrel::game_random.x, 0x03020100u);
    for (std::uint32_t expected : {471271404u, 722341711u, 1880555887u, 252576780u})
      EXPECT_EQ(ostrel::game_random.next(), expected);
  });
}

TEST(GameRandom, RangesFollowTheReferenceFromFixedSeeds) {
  struct row {
    std::int32_t lo, hi;
  };
  const row rows[] = {{0, 2}, {1, 6}, {-5, 5}, {0, 2147483647}, {-2147483647 - 1, 2147483647}, {0, 99},
                      {7, 7}, {0, 1000000006}};
  const std::uint32_t seeds[][4] = {{1, 2, 3, 4}, {0xDEADBEEF, 0x12345678, 0, 42}, {0, 0, 0, 1}};
  for (const auto& seed : seeds) {
    reference_t ref(seed[0], seed[1], seed[2], seed[3]);
    with_seed(seed, [&] {
      for (int round = 0; round < 50; ++round) {
        for (const row& r : rows) {
          SCOPED_TRACE(testing::Message() << r.lo << ".." << r.hi << " round " << round);
          ASSERT_EQ(ostrel::random_range({r.lo, r.hi}), ref.range(r.lo, r.hi));
        }
      }
    });
  }
}

TEST(GameRandom, SingleValueRangeDrawsNothingAndLastBucketIsRejected) {
  const std::uint32_t seed[4] = {9, 8, 7, 6};
  with_seed(seed, [&] {
    EXPECT_EQ(ostrel::random_range({5, 5}), 5);
    ostrel::xorshift128_t untouched{9, 8, 7, 6};
    EXPECT_EQ(std::memcmp(&ostrel::game_random, &untouched, sizeof untouched), 0);
  });

  // w = 0xFFFFE000 with x = 0 makes the next draw 0xFFFFFFFF, which a draw
  // below 3 must reject (0xFFFFFFFF mod 3 is 0, not 2).
  ostrel::xorshift128_t engine{0, 5, 6, 0xFFFFE000u};
  reference_t ref(0, 5, 6, 0xFFFFE000u);
  EXPECT_EQ(ref.step(), 0xFFFFFFFFu);
  const std::uint32_t second = ref.step();
  EXPECT_EQ(engine.below(3), second % 3);
  EXPECT_EQ(engine.w, second);
}

TEST(GameRandom, SameSeedSameSequence) {
  const std::uint32_t seed[4] = {11, 22, 33, 44};
  std::int32_t first[20];
  std::int32_t again[20];
  with_seed(seed, [&] {
    for (auto& v : first) v = ostrel::random_range(ostrel::random_range_full);
  });
  with_seed(seed, [&] {
    for (auto& v : again) v = ostrel::random_range(ostrel::random_range_full);
  });
  EXPECT_EQ(std::memcmp(first, again, sizeof first), 0);
}

TEST(GameRandom, HalfOpenRangeOnAPrivateEngine) {
  ostrel::xorshift128_t engine{1, 2, 3, 4};
  ostrel::xorshift128_t copy = engine;
  // A span of one and an empty span take no draw.
  EXPECT_EQ(ostrel::random_range_half_open(engine, 7, 8), 7);
  EXPECT_EQ(ostrel::random_range_half_open(engine, 7, 7), 7);
  EXPECT_EQ(engine.w, copy.w);
  const std::uint32_t expected = copy.below(5);
  EXPECT_EQ(ostrel::random_range_half_open(engine, -2, 3), -2 + static_cast<std::int32_t>(expected));
}

}  // namespace
