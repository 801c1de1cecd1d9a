#include "effect/effect_random.h"

#include <gtest/gtest.h>

#include "effect/ease.h"
#include "tests/effect/effect_fixture.h"

namespace {

using effect_test::EffectTest;

TEST_F(EffectTest, XorshiftStepFromOneTwoThreeFour) {
  EXPECT_EQ(2061u, ostrel::Xorshift::xor128_next());
  EXPECT_EQ(2u, ostrel::game_random.x);
  EXPECT_EQ(3u, ostrel::game_random.y);
  EXPECT_EQ(4u, ostrel::game_random.z);
  EXPECT_EQ(2061u, ostrel::game_random.w);
}

TEST_F(EffectTest, UniformRealDrawTakesTwoWordsLowFirst) {
  ostrel::xorshift128_t copy{1, 2, 3, 4};
  const double a = copy.next();
  const double b = copy.next();
  const double value = UniformRealDraw(2.0, 6.0);
  EXPECT_DOUBLE_EQ(2.0 + 4.0 * ((a + b * 4294967296.0) / 18446744073709551616.0), value);
  EXPECT_EQ(copy.w, ostrel::game_random.w);
  EXPECT_EQ(copy.x, ostrel::game_random.x);
}

TEST_F(EffectTest, RandomBetweenOrdersItsEndsAndSkipsEqualOnes) {
  for (int i = 0; i < 200; ++i) {
    const double v = RandomBetween(5, 2);
    ASSERT_GE(v, 2.0);
    ASSERT_LT(v, 5.0);
  }
  const ostrel::xorshift128_t before = ostrel::game_random;
  EXPECT_EQ(3.0, RandomBetween(3, 3));
  EXPECT_EQ(before.w, ostrel::game_random.w);
  const double u = RandomUnit();
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 1.0);
}

TEST_F(EffectTest, EaseFlickerGivesZeroOrItsArgumentOneWordEach) {
  int zeros = 0, same = 0;
  for (int i = 0; i < 100; ++i) {
    const ostrel::xorshift128_t before = ostrel::game_random;
    ostrel::xorshift128_t expected = before;
    const std::uint32_t word = expected.next();
    const double v = EaseFlicker(0.25);
    ASSERT_EQ(expected.w, ostrel::game_random.w);
    ASSERT_EQ((word & 1) ? 0.0 : 0.25, v);
    (v == 0 ? zeros : same)++;
  }
  EXPECT_GT(zeros, 0);
  EXPECT_GT(same, 0);
}

TEST_F(EffectTest, DirectionsFromAnglesAndDraws) {
  const D3DXVECTOR3 up = DirectionFromAngles(0.0f, static_cast<float>(kEffectPi / 2));
  EXPECT_NEAR(0.0f, up.x, 1e-6f);
  EXPECT_NEAR(1.0f, up.y, 1e-6f);
  const D3DXVECTOR3 flat = DirectionFromAngles(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(1.0f, flat.x);
  // The first fraction lifts, the second turns.
  ostrel::xorshift128_t copy{1, 2, 3, 4};
  const float r1 = static_cast<float>(copy.next()) / 4294967296.0f;
  const float r2 = static_cast<float>(copy.next()) / 4294967296.0f;
  const D3DXVECTOR3 d = RandomDirection();
  const float two_pi = static_cast<float>(2 * kEffectPi);
  EXPECT_FLOAT_EQ(std::sin(two_pi * r1), d.y);
  EXPECT_FLOAT_EQ(std::cos(two_pi * r2) * std::cos(two_pi * r1), d.x);
  const D3DXVECTOR3 h = RandomHorizontalDirection();
  EXPECT_EQ(0.0f, h.y);
  EXPECT_NEAR(1.0f, h.x * h.x + h.z * h.z, 1e-5f);
}

}  // namespace
