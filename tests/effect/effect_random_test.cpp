#include "effect/effect_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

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

// How many floats lie between two (0 for the same bits; NaN equals NaN).
std::int64_t UlpsApart(float x, float y) {
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y) ? 0 : -1;
  const auto ordered = [](float f) {
    std::int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits < 0 ? std::int64_t{INT32_MIN} - bits : std::int64_t{bits};
  };
  const std::int64_t d = ordered(x) - ordered(y);
  return d < 0 ? -d : d;
}

// The batched directions against the nearest floats to the true sines and
// cosines (worked out in double precision), multiplied as DirectionFromAngles
// multiplies them, angle pair by angle pair: the quarter turns and their
// neighbours, each quadrant's signs, tiny and negative angles, the largest
// that reduce, and a sweep over the bolts' range; and against
// DirectionFromAngles itself for the angles that fall back to it.
TEST(DirectionsFromAngles, AreTheNearestFloatsMultipliedAsOneAtATime) {
  const float pi = static_cast<float>(kEffectPi);
  std::vector<float> angles = {0.0f, -0.0f, 1e-20f, -1e-7f, pi / 4, pi / 2, std::nextafter(pi / 2, 0.0f), pi,
                               3 * pi / 2, 2 * pi, std::nextafter(2 * pi, 0.0f), -pi / 3, -5.5f, 100.25f,
                               65535.5f, -65535.5f};
  for (int i = 0; i < 20000; ++i) angles.push_back(2 * pi * static_cast<float>(i) / 20000.0f);
  std::vector<float> turns, lifts;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    turns.push_back(angles[i]);
    lifts.push_back(angles[(i * 7 + 3) % angles.size()]);
  }
  std::vector<D3DXVECTOR3> batched(turns.size());
  DirectionsFromAngles(turns.data(), lifts.data(), static_cast<int>(turns.size()), batched.data());
  std::size_t same = 0;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const double a = turns[i], b = lifts[i];
    const float ca = static_cast<float>(std::cos(a)), cb = static_cast<float>(std::cos(b));
    const float want[3] = {ca * cb, static_cast<float>(std::sin(b)), static_cast<float>(std::sin(a)) * cb};
    const float got[3] = {batched[i].x, batched[i].y, batched[i].z};
    bool identical = true;
    for (int k = 0; k < 3; ++k) {
      // A factor a place off can move a product by two.
      const std::int64_t apart = UlpsApart(want[k], got[k]);
      ASSERT_TRUE(apart >= 0 && apart <= 2) << "angles " << turns[i] << ", " << lifts[i] << " component " << k
                                            << ": " << want[k] << " against " << got[k];
      identical = identical && apart == 0;
    }
    same += identical ? 1 : 0;
  }
#if defined(__SSE2__)
  // Without SSE2 the batch is the C library's, whose own float sine is a
  // place off in about one case in a hundred.
  EXPECT_GE(same + 2, turns.size()) << same << " of " << turns.size() << " with the very same bits";
#endif

  const float far[] = {65536.0f, 1e9f, -3e38f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()};
  for (const float x : far) {
    const float turn[2] = {x, 0.5f}, lift[2] = {0.5f, x};
    D3DXVECTOR3 out[2];
    DirectionsFromAngles(turn, lift, 2, out);
    for (int k = 0; k < 2; ++k) {
      const D3DXVECTOR3 one = DirectionFromAngles(turn[k], lift[k]);
      EXPECT_EQ(0, UlpsApart(one.x, out[k].x)) << x;
      EXPECT_EQ(0, UlpsApart(one.y, out[k].y)) << x;
      EXPECT_EQ(0, UlpsApart(one.z, out[k].z)) << x;
    }
  }
}

}  // namespace
