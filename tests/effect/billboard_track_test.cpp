/*
 * Checks the interpolators that move, scale and fade billboards. Each test goes through run(),
 * which calls one interpolator on a zeroed output and hands back both the value written and the
 * returned flag. What A and B mean depends on the track: an end value, a velocity, a share of the
 * life, or an angle with a radius. The sample points allow the result to be worked out by hand,
 * and several use a zero duration or fraction, where a plain division would fail.
 */
#include "effect/billboard_track.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// out starts at zero, so a component that an interpolator leaves alone reads 0; the one-float
// track is checked that way.
struct TrackRun {
  float out[4] = {0, 0, 0, 0};
  bool runs = false;
};

TrackRun run(TrackInterpolator f, const float* base, double time, double duration, EaseFunc curve, const float* a,
        const float* b = nullptr, std::int32_t seed = 0) {
  static const float zero[4] = {0, 0, 0, 0};
  TrackRun r;
  TrackUserWord user{curve, seed};
  r.runs = f(r.out, base, time, duration, user, a, b ? b : zero);
  return r;
}

TEST(TrackInterpolators, ScalarTable) {
  struct Case {
    const char* name;
    TrackInterpolator f;
    EaseFunc curve;
    float base, a, b;
    double time, duration;
    float expected;
  };
  // sqrt(0.25) is half the way to 10, so 5; the velocity gives 1 + 2 * 3 = 7. A fade rises until
  // share A and falls from share B: 0.1 / 0.2 and (1 - 0.9) / (1 - 0.8) are both 0.5. With B at 1
  // the fall has no length, and the end must still be 0, not 0 / 0.
  const Case cases[] = {
      {"lerp float with sqrt", LerpFloat, EaseSqrt, 0, 10, 0, 0.25, 1, 5},
      {"velocity float", VelocityFloat, EaseLinear, 1, 2, 0, 3, 10, 7},
      {"fade in", FadeInOut, EaseLinear, 1, 0.2f, 0.8f, 0.1, 1, 0.5f},
      {"fade hold", FadeInOut, EaseLinear, 1, 0.2f, 0.8f, 0.5, 1, 1},
      {"fade out", FadeInOut, EaseLinear, 1, 0.2f, 0.8f, 0.9, 1, 0.5f},
      {"fade end", FadeInOut, EaseLinear, 1, 0.2f, 0.8f, 1.0, 1, 0},
      {"fade out with no extent", FadeInOut, EaseLinear, 1, 0.2f, 1.0f, 1.0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float a[4] = {c.a}, b[4] = {c.b};
    // The base is a single float of the case, so only one-component tracks fit this table; a
    // vector track would read on into the fields after it.
    const TrackRun r = run(c.f, &c.base, c.time, c.duration, c.curve, a, b);
    EXPECT_NEAR(c.expected, r.out[0], 1e-5f);
    EXPECT_TRUE(r.runs);
  }
}

TEST(TrackInterpolators, VectorLerpsAndVelocities) {
  const float base[4] = {1, 2, 3, 4}, a[4] = {3, 4, 5, 6};
  EXPECT_FLOAT_EQ(2, run(LerpVec2, base, 0.5, 1, EaseLinear, a).out[0]);
  EXPECT_FLOAT_EQ(4, run(LerpVec3, base, 0.5, 1, EaseLinear, a).out[2]);
  EXPECT_FLOAT_EQ(5, run(LerpFloat4, base, 0.5, 1, EaseLinear, a).out[3]);
  // Velocity tracks do not stop at the duration: at time 2 of 1 the value is 1 + 3 * 2 = 7.
  EXPECT_FLOAT_EQ(7, run(VelocityVec3, base, 2, 1, EaseLinear, a).out[0]);
  EXPECT_FLOAT_EQ(16, run(VelocityFloat4, base, 2, 1, EaseLinear, a).out[3]);
  // A zero duration counts as the end, not as NaN.
  EXPECT_FLOAT_EQ(3, run(LerpVec2, base, 0, 0, EaseLinear, a).out[0]);
}

TEST(TrackInterpolators, BallisticReturnsToItsHeightAfterOneSecond) {
  const float base[3] = {0, 1, 0}, a[3] = {0, 5, 0}, b[3] = {0, -10, 0};
  // Time counts in seconds, not as a share of the duration of 9: 1 + 5 * 0.5 - 10 * 0.25 / 2 =
  // 2.25.
  EXPECT_FLOAT_EQ(1 + 5 * 0.5f - 5 * 0.25f, run(BallisticVec3, base, 0.5, 9, EaseLinear, a, b).out[1]);
  EXPECT_NEAR(1, run(BallisticVec3, base, 1.0, 9, EaseLinear, a, b).out[1], 1e-6f);
}

TEST(TrackInterpolators, ArcReportsTheEndOnTheGround) {
  const float base[3] = {0, 0, 0}, a[3] = {4, 0, 0}, b[3] = {0, 2, 0};
  const TrackRun middle = run(ArcVec3, base, 0.5, 1, nullptr, a, b);
  EXPECT_FLOAT_EQ(2, middle.out[0]);
  EXPECT_FLOAT_EQ(2, middle.out[1]);
  EXPECT_TRUE(middle.runs);
  const TrackRun end = run(ArcVec3, base, 1, 1, nullptr, a, b);
  EXPECT_FLOAT_EQ(4, end.out[0]);
  EXPECT_FLOAT_EQ(0, end.out[1]);
  // This track reports its end through the returned flag, whereas the Bezier track still returns
  // true at its full duration.
  EXPECT_FALSE(end.runs);
}

TEST(TrackInterpolators, PopScaleHopJumpOrbit) {
  const float zero[3] = {0, 0, 0}, two[2] = {2, 2};
  const TrackRun pop = run(PopScaleVec2, zero, 0.3, 1, nullptr, two);
  EXPECT_NEAR(2, pop.out[0], 1e-5f);
  EXPECT_FLOAT_EQ(2, pop.out[1]);
  EXPECT_NEAR(1, run(PopScaleVec2, zero, 0.15, 1, nullptr, two).out[1], 1e-6f);

  const float hop_to[3] = {2, 4, 6};
  // The y of A is the height at the middle of the hop, while x and z are halfway to their targets,
  // 2 / 2 and 6 / 2.
  const TrackRun hop = run(HopVec3, zero, 0.5, 1, nullptr, hop_to);
  EXPECT_FLOAT_EQ(1, hop.out[0]);
  EXPECT_FLOAT_EQ(4, hop.out[1]);
  EXPECT_FLOAT_EQ(3, hop.out[2]);

  const float jump[3] = {1, 2, 0};
  const TrackRun rising = run(JumpVec3, zero, 0.25, 1, EaseLinear, jump);
  EXPECT_FLOAT_EQ(0.35f, rising.out[0]);
  EXPECT_NEAR(2, rising.out[1], 1e-5f);
  const TrackRun falling = run(JumpVec3, zero, 0.75, 1, EaseLinear, jump);
  EXPECT_FLOAT_EQ(0.85f, falling.out[0]);
  EXPECT_NEAR(1, falling.out[1], 1e-5f);

  // A and B hold an angle first and a radius last. Halfway the angle is pi / 2 and the radius 2,
  // so x = 2 * cos(pi / 2) = 0 and z = 2 * sin(pi / 2) = 2.
  const float from[3] = {0, 0, 1}, to[3] = {static_cast<float>(kEffectPi), 0, 3};
  const TrackRun orbit = run(OrbitVec3, zero, 0.5, 1, EaseLinear, from, to);
  EXPECT_NEAR(0, orbit.out[0], 1e-5f);
  EXPECT_NEAR(2, orbit.out[2], 1e-5f);
}

TEST(TrackInterpolators, ThrowWobbleRunsOnlyInItsFlight) {
  const float base[3] = {0, 0, 0}, a[3] = {0, 1, 0}, b[3] = {0, 0, 0};
  const double duration = 2.0;
  // Base, A and B have no x part, so out[0] is the wobble alone; u is a share of the life.
  auto wobble_at = [&](double u) { return run(ThrowVec3, base, u * duration, duration, nullptr, a, b, 50).out[0]; };
  // Before 15 % and after 60 % the phase is frozen at its window's end.
  EXPECT_FLOAT_EQ(wobble_at(0.05), wobble_at(0.10));
  // The window opens at 0.15 * 2 = 0.3 s, so the phase is (0.5 + 0.3) * 4 = 3.2 and the offset 0.3
  // * sin(3.2), about -0.0175.
  EXPECT_FLOAT_EQ(static_cast<float>(0.3 * std::sin((0.5 + 0.15 * duration) * 4)), wobble_at(0.05));
  EXPECT_FLOAT_EQ(wobble_at(0.7), wobble_at(0.9));
  EXPECT_NE(wobble_at(0.3), wobble_at(0.4));

  const float scale_base[2] = {1, 1}, scale_a[2] = {3, 3}, phases[2] = {0, static_cast<float>(kEffectPi / 2)};
  EXPECT_FLOAT_EQ(1, run(ThrowScale, scale_base, 0.1, 1, nullptr, scale_a, phases).out[0]);
  // Taken just short of 0.6 because the peak comes as the window closes; by 0.7 the scale is back
  // at its base.
  EXPECT_FLOAT_EQ(3, run(ThrowScale, scale_base, 0.599999, 1, nullptr, scale_a, phases).out[0]);
  EXPECT_FLOAT_EQ(1, run(ThrowScale, scale_base, 0.7, 1, nullptr, scale_a, phases).out[0]);
  EXPECT_NEAR(3, run(ThrowScaleShort, scale_base, 1.0, 1, nullptr, scale_a, phases).out[0], 1e-5f);
}

}  // namespace

namespace {

// The quadratic Bezier starts at the base, ends at B and at half its age is
// a quarter base, half control point and a quarter end: near A, not on it.
TEST(TrackInterpolators, BezierRunsFromTheBaseOverTheControlPointToTheEnd) {
  const float base[3] = {0, 8, 0}, a[3] = {4, 0, 2}, b[3] = {8, 2, -4};
  for (const auto& [time, expected] : std::initializer_list<std::pair<double, std::array<float, 3>>>{
           {0.0, {0, 8, 0}}, {1.0, {4, 2.5f, 0}}, {2.0, {8, 2, -4}}}) {
    SCOPED_TRACE(time);
    const TrackRun r = run(TrackBezier, base, time, 2, EaseLinear, a, b);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(expected[i], r.out[i], 1e-5f);
    EXPECT_TRUE(r.runs);
  }
}

// Within a fraction of 0.5 the target is reached at half the life, twice as
// fast as the plain lerp, and held; a fraction of 0 is there at once.
TEST(TrackInterpolators, TowardWithinReachesItsTargetAtItsFractionAndHolds) {
  const float base[2] = {2, 0}, a[2] = {6, 4}, half[1] = {0.5f}, none[1] = {0};
  EXPECT_FLOAT_EQ(4, run(TrackTowardWithin, base, 0.25, 1, EaseLinear, a, half).out[0]);
  EXPECT_FLOAT_EQ(3, run(LerpVec2, base, 0.25, 1, EaseLinear, a).out[0]);
  EXPECT_FLOAT_EQ(6, run(TrackTowardWithin, base, 0.5, 1, EaseLinear, a, half).out[0]);
  const TrackRun late = run(TrackTowardWithin, base, 0.9, 1, EaseLinear, a, half);
  EXPECT_FLOAT_EQ(6, late.out[0]);
  EXPECT_FLOAT_EQ(4, late.out[1]);
  EXPECT_TRUE(late.runs);
  // A fraction of 0 and a duration of 0 would each put a zero under the division; both must land
  // on the target.
  EXPECT_FLOAT_EQ(6, run(TrackTowardWithin, base, 0, 1, EaseLinear, a, none).out[0]);
  EXPECT_FLOAT_EQ(6, run(TrackTowardWithin, base, 0, 0, EaseLinear, a, half).out[0]);
}

// The one-float form turns a rotation alone: the value after it is never
// written. Two stages: to A over the first fraction, then on to (V, V).
TEST(TrackInterpolators, TowardWithinFloatAndTwoStageTracks) {
  const float base[2] = {0, 7}, turn[1] = {4}, fifth[1] = {0.2f};
  const TrackRun early = run(TrackTowardWithinFloat, base, 0.1, 1, EaseLinear, turn, fifth);
  EXPECT_FLOAT_EQ(2, early.out[0]);
  // base[1] is 7, so a 0 here shows that the base was not copied over either.
  EXPECT_FLOAT_EQ(0, early.out[1]);
  EXPECT_FLOAT_EQ(4, run(TrackTowardWithinFloat, base, 0.7, 1, EaseLinear, turn, fifth).out[0]);
  const float size[2] = {1, 1}, a[2] = {2, 2}, stages[2] = {0.2f, 5};
  EXPECT_FLOAT_EQ(1.5f, run(TrackTwoStage, size, 0.1, 1, EaseLinear, a, stages).out[0]);
  EXPECT_FLOAT_EQ(2, run(TrackTwoStage, size, 0.2, 1, EaseLinear, a, stages).out[1]);
  // The second stage spans the remaining 0.8 of the life: (0.6 - 0.2) / 0.8 = 0.5, and halfway
  // from 2 to 5 is 3.5.
  EXPECT_FLOAT_EQ(3.5f, run(TrackTwoStage, size, 0.6, 1, EaseLinear, a, stages).out[0]);
  const float hold[2] = {0.2f, 2};
  const TrackRun held = run(TrackTwoStage, size, 0.9, 1, EaseLinear, a, hold);
  EXPECT_FLOAT_EQ(2, held.out[0]);
  EXPECT_TRUE(held.runs);
  EXPECT_FLOAT_EQ(5, run(TrackTwoStage, size, 0, 0, EaseLinear, a, stages).out[0]);
}

}  // namespace
