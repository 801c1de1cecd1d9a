/*
 * Drives the shared spawn functions and the timing helpers they are used with. The spawn functions
 * put their pieces into global state, so each test reads them back from the piece count, the
 * vertex manager of layer 5 or a text dump, and cases that share a test reset that state first.
 * One golden file pins the full output of many functions from a fixed random seed, while the tests
 * after it check single rules such as counts, delays, clamping and angles. The last tests need no
 * effects at all: they check the colour tables and the arithmetic that decides how often, and in
 * which step, something happens.
 */
#include "effect/kit/effect_spawn.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/status_particles.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/golden.h"

namespace {

using effect_test::CountPieces;
using effect_test::DumpEngine;
using effect_test::DumpPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

const D3DXVECTOR3 kAt(1, 2, 3);

struct spawn_case_t {
  const char* name;
  std::function<void()> spawn;
};

// Each case from the same seed: its pieces and the engine after it.
std::string RunSpawnCases(const std::vector<spawn_case_t>& cases) {
  std::string out;
  // Reset and seed come before every case, so a case's text does not depend on the ones before it
  // and a case can be added or moved without changing the others. Dumping the engine as well
  // reveals a changed number of random draws even where the pieces look the same.
  for (const spawn_case_t& c : cases) {
    effect_test::ResetEffectState();
    effect_test::SeedSpawnEngine();
    c.spawn();
    out += "== " + std::string(c.name) + "\n" + DumpPieces() + DumpEngine();
  }
  // Leaves no pieces of the last case behind for whatever runs next.
  effect_test::ResetEffectState();
  return out;
}

// The dump follows the order in which pieces are made and random numbers drawn, so reordering two
// spawns inside a function changes the golden text even if the picture would look alike.
TEST_F(EffectDeviceTest, SharedSpawnFunctionsBuildTheirPiecesInOrder) {
  // The pictures have to exist before the first spawn, since the pieces look up their textures by
  // name.
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  EffectRequest request;
  request.position = kAt;
  request.scale = 2.0f;
  request.param1.f = 30.0f;
  request.param2.f = 3.0f;
  // The lambdas capture these and the request by reference, and some pass their address on, so
  // they must stay in scope until RunSpawnCases has returned.
  const D3DXVECTOR3 up(0, 1, 0), tilt(1, 1, 0), drift(0.5f, 0, 0);
  const std::vector<spawn_case_t> cases = {
      {"SpawnTexturedBillboard", [] { SpawnTexturedBillboard("circle_11", kAt, 0.5, 2.0f, 0x80FF0000, 5); }},
      {"SpawnTexturedPrimitiveSqrt", [&] { SpawnTexturedPrimitiveSqrt("circle_18", kAt, 0.5, 2.0f, 0x80FF0000, &tilt); }},
      {"SpawnMovingGlow", [&] { SpawnMovingGlow(kAt, 0xC8C86432, 1.0f, 2.0f, up, 3.0f, 0.4); }},
      {"SpawnSparkBall", [] { SpawnSparkBall(kAt, 0xC8C86432, 0.3, 1.0f, 2.0f, 0.5f, 1.5f); }},
      {"SpawnSparkBallShrink", [] { SpawnSparkBallShrink(kAt, 0xC8C86432, 1.0f, 2.0f, 0.5f, -1.0f, 0.3); }},
      {"SpawnFloorCircle", [] { SpawnFloorCircle(kAt, 0.6, 1.0f, 3.0f, 0xFF3232C8, 2, true); }},
      {"SpawnSmokePuffs", [&] { SpawnSmokePuffs(kAt, 0x78F0F0F0, 2.0f, &drift, -0.1); }},
      {"SpawnShineFlash", [] { SpawnShineFlash(kAt, 0x00C86432, 2.0f, 0x00C83232, 0.2, 0.1); }},
      {"SpawnGlowBurst", [] { SpawnGlowBurst(kAt, 0xC8C86432, 2.0f, 0.25); }},
      {"SpawnGlowBalls", [] { SpawnGlowBalls(kAt, 0xC8C86432, 2.0f); }},
      {"SpawnHitStreaks", [] { SpawnHitStreaks(kAt, 0xF0C83232, 2.0f, 3, 1.0f, 0.8, 0.1); }},
      {"SpawnHitStreaksAlong", [] { SpawnHitStreaksAlong(kAt, 0xF0C83232, 2.0f, 2, 0.5f, 0.8, 0); }},
      {"SpawnHitStreaksToward", [] { SpawnHitStreaksToward(kAt, 0xC8C86432, 0.1f, 2.0f, 1.0, 0); }},
      {"SpawnBallStreaks", [] { SpawnBallStreaks(kAt, 0x8CC86432, 0.15f, 2.2f, 3, 0.6, 0.2); }},
      {"SpawnHitRing", [] { SpawnHitRing(kAt, 0xDCC85032, 2.0f, 2, 1.1f, 0.2); }},
      {"SpawnDoubleRing", [] { SpawnDoubleRing(kAt, 0xDCC85032, 2.0f, 0.1); }},
      {"SpawnHitFlare", [] { SpawnHitFlare(kAt, 0xA0C85032, 2.0f, 0.3f, 0xDCC85032, 1.2f, true, 0.1); }},
      {"SpawnHitBurst", [] { SpawnHitBurst(kAt, 0xDCC85032, 2.0f, 0); }},
      {"SpawnHitFlareLarge", [&] { SpawnHitFlareLarge(request, 0.1); }},
      {"SpawnBloodSplash", [] { SpawnBloodSplash(kAt, 2.0f); }},
      {"SpawnBloodSpray", [] { SpawnBloodSpray(kAt, 2.0f); }},
      {"SpawnCrossSlashHit", [] { SpawnCrossSlashHit(kAt, 2.0f, 0.5f); }},
      {"SpawnStandardHit", [] { SpawnStandardHit(kAt, 2.0f, 0.3f); }},
      {"SpawnGlowBallBurst", [] { SpawnGlowBallBurst(kAt, 0xF0C86432, 1.5f, 2, 0.3); }},
      {"SpawnArcSmokePuff", [] { SpawnArcSmokePuff(kAt, 0xA0969632, 2.0f, 3.0f, 2, 0.8, -0.2); }},
      {"SpawnArcGlowPuff", [] { SpawnArcGlowPuff(kAt, 0xA0969632, 2.0f, 0.8, 0); }},
      {"SpawnWindSwirl", [] { SpawnWindSwirl(kAt, 0.5f, 1.5f, 2.0f, 0.25f, 1.2, 0.1); }},
  };
  test_support::expect_golden("tests/effect/kit/golden/spawn_pieces.txt", RunSpawnCases(cases));
}

// Counts of 0 and -2 both mean no streaks; a negative count must not turn into a huge unsigned
// one. The ring function is different: with count 0 it still makes its two flashes of three pieces
// each.
TEST_F(EffectTest, CountsBelowOneMakeNoStreaksAndARingOnlyItsFlashes) {
  SpawnHitStreaks(kAt, 0xF0C83232, 1.0f, 0, 1.0f, 1.0, 0);
  SpawnHitStreaksAlong(kAt, 0xF0C83232, 1.0f, -2, 1.0f, 1.0, 0);
  SpawnBallStreaks(kAt, 0xF0C83232, 1.0f, 1.0f, 0, 1.0, 0);
  EXPECT_EQ(0, CountPieces());
  CBillboard* last = SpawnHitRing(kAt, 0xF0C83232, 1.0f, 0, 1.0f, 0);
  EXPECT_EQ(6, CountPieces());
  ASSERT_NE(nullptr, last);
  // Green is 0x64 here against 0x32 in the colour passed in, which is how the flash's glow is told
  // from a ring piece.
  EXPECT_EQ(0xF0C86432u, last->m_base.color) << "the last piece is the second flash's glow";
}

// The steps are 0.125 because it is exact in binary: four of them bring the clock from -0.5 to
// exactly 0.0, so the test can compare for equality.
TEST_F(EffectTest, ADelayHoldsEveryPieceStillThenPlaysItsWholeLife) {
  CBillboard* b = SpawnShineFlash(kAt, 0x00C86432, 1.0f, 0x00C83232, 0.2, 0.5);
  ASSERT_NE(nullptr, b);
  UpdateEffects(0);
  // Three steps leave the clock at -0.125, still waiting. The current colour must equal the base
  // colour, which shows that no track has run yet.
  for (int i = 0; i < 3; ++i) {
    UpdateEffects(0.125);
    EXPECT_LT(b->m_time, 0);
    EXPECT_EQ(b->m_base.color, b->m_cur.color);
  }
  UpdateEffects(0.125);  // the delay has run out: the first step is 0
  EXPECT_EQ(0.0, b->m_time);
  // At 0.125 s of a 0.2 s life the tracks are at work; one more step reaches 0.25 and the pieces
  // are gone.
  UpdateEffects(0.125);
  ASSERT_EQ(3, CountPieces());
  EXPECT_NE(b->m_base.color, b->m_cur.color);
  UpdateEffects(0.125);
  EXPECT_EQ(0, CountPieces()) << "0.2 s of life after the delay";
}

TEST_F(EffectTest, GlowBallsClampTheirSizeFactorAndEaseTheirFall) {
  struct Case {
    float size, factor_min, factor_max, fall;
  };
  // The factor is 1.5 at size 1 and 4.5 at size 10, each times a random share from 0.05 to 0.12,
  // so the balls measure 0.075 to 0.18 and 0.225 to 0.54. The fall is not held by that clamp and
  // goes from 3 to 33.
  for (const Case& c : {Case{1.0f, 1.5f * 0.05f, 1.5f * 0.12f, 3.0f}, Case{10.0f, 4.5f * 0.05f, 4.5f * 0.12f, 33.0f}}) {
    SCOPED_TRACE(c.size);
    effect_test::ResetEffectState();
    SpawnGlowBalls(kAt, 0xC8C86432, c.size);
    ASSERT_EQ(16, CountPieces());
    for (const CBillboard* b : GetVertexMgr(5)->m_billboards.slots) {
      EXPECT_GE(b->m_base.size[0], c.factor_min);
      EXPECT_LE(b->m_base.size[0], c.factor_max);
      // The end value is negative because the balls fall along y.
      EXPECT_FLOAT_EQ(-c.fall, b->m_tracks[kTrackPosition].b[1]);
    }
  }
}

TEST_F(EffectTest, LargeFlareAnglesWrapAndMirror) {
  struct Case {
    float degrees, facing, expected;
  };
  // The angle is first brought into 0 to 360 and then, for a negative facing, taken from 360: -90
  // becomes 270, and mirrored 90. A facing of 0 does not mirror.
  for (const Case& c : {Case{-90, 1, 270}, Case{-90, -1, 90}, Case{30, -1, 330}, Case{30, 0, 30}}) {
    SCOPED_TRACE(c.degrees);
    effect_test::ResetEffectState();
    EffectRequest request;
    request.param1.f = c.degrees;
    request.direction.x = c.facing;
    CBillboard* b = SpawnHitFlareLarge(request, 0);
    ASSERT_NE(nullptr, b);
    // Requests give degrees, pieces keep radians.
    EXPECT_FLOAT_EQ(c.expected * static_cast<float>(kEffectPi) / 180.0f, b->m_base.rotation);
  }
}

TEST(ElementColors, RowsAndTheDefault) {
  struct Case {
    int k;
    std::uint32_t argb, rgb, shade;
  };
  // Rows 1 to 6 are real and any other tested index takes the default. Row 6 shares its first two
  // colours with the default, so the shade, 0x00C86432 against 0x00C85032, is the one column that
  // shows row 6 was really used.
  const Case cases[] = {
      {1, 0xC8C85032, 0x00C85032, 0x00C83232}, {5, 0xC8643296, 0x00C86496, 0x0028143C},
      {6, 0xC8C86432, 0x00C86432, 0x00C86432}, {0, 0xC8C86432, 0x00C86432, 0x00C85032},
      {7, 0xC8C86432, 0x00C86432, 0x00C85032}, {-3, 0xC8C86432, 0x00C86432, 0x00C85032},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(c.argb, ElementColorARGB(c.k));
    EXPECT_EQ(c.rgb, ElementColorRGB(c.k));
    EXPECT_EQ(c.shade, ElementShadeRGB(c.k));
  }
}

// Each step counted both ways: quotients floored into unsigned counts, and
// quotients truncated toward zero.
TEST(EmissionCount, CrossedPeriodsOfTheStep) {
  // The time is the end of the step, so both functions compare the quotient at time with the one
  // at time - dt. For 0.25, 0.5, 0.25 the quotients are 1 and -1: the unsigned count takes the
  // negative one as 0 and gives 1, the truncating one gives 2.
  struct Case {
    double time, dt, interval;
    std::uint64_t expected;
    std::int64_t truncated;
  };
  // An interval of 0 and a NaN time give 0 in both. A backward step gives 0 unsigned but -1
  // truncated. In the last row the start quotient stops at INT64_MIN / 2, which leaves room for
  // the subtraction: 2 minus INT64_MIN itself would not fit.
  const Case cases[] = {
      {0.5, 0.25, 0.25, 1, 1},   {0.75, 0.75, 0.25, 3, 3},  {0.2, 0.1, 0.25, 0, 0},     {0.25, 0, 0.25, 0, 0},
      {1.0, 0.5, 0, 0, 0},       {0.25, 0.5, 0.25, 1, 2},   {0.5, 0.125, 0.25, 1, 1},   {0.625, 0.125, 0.25, 0, 0},
      {0.5, -0.25, 0.25, 0, -1}, {std::nan(""), 0.1, 0.25, 0, 0},
      // A step ending at 0 from below, and one still below it.
      {0, 0.25, 0.25, 0, 1},     {-0.5, 0.25, 0.25, 0, 1},
      // Quotients past the range saturate instead of wrapping.
      {1e300, 0, 1e-300, 0, 0},  {0.5, 1e300, 0.25, 2, 2 - INT64_MIN / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " " << c.dt << " " << c.interval);
    EXPECT_EQ(c.expected, EmissionCount(c.time, c.dt, c.interval));
    EXPECT_EQ(c.truncated, TruncatedTicks(c.time, c.dt, c.interval));
  }
}

// The step is open at its start and closed at its end, so neighbouring steps share no moment and
// leave none out. A step of length 0 is empty and crosses nothing, not even its own time.
TEST(Crossed, TheStepHoldsItsEndAndNotItsStart) {
  struct Case {
    double time, dt, at;
    bool expected;
  };
  const Case cases[] = {
      {0.2, 0.1, 0.15, true}, {0.2, 0.1, 0.2, true},  {0.2, 0.1, 0.1, false},      {0.2, 0, 0.2, false},
      {0.5, 0.5, 0.01, true}, {0.2, 0.1, 0.3, false}, {std::nan(""), 0.1, 0, false},
      // The step after one that ended on the moment, its start rounded below it.
      {0.01 + 0.1, 0.1, 0.01, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " " << c.dt << " " << c.at);
    EXPECT_EQ(c.expected, Crossed(c.time, c.dt, c.at));
  }
}

// A clock summed step by step rounds around the moment (0.7 + 0.1 ends just
// below 0.8): whatever the step, the moment falls in exactly one step.
TEST(Crossed, ASummedClockMeetsEachMomentOnce) {
  // Most of these steps have no exact binary form, so the summed clock drifts from the true
  // multiples; 0.25 is the exact one for comparison.
  for (const double dt : {0.1, 1.0 / 60.0, 0.05, 0.03, 0.25}) {
    for (const double at : {0.005, 0.01, 0.15, 0.3, 0.8, 1.16, 3.0}) {
      SCOPED_TRACE(testing::Message() << dt << " " << at);
      // Stands for the first update with step 0. It has to count as well, or a moment met there
      // and again later would go unseen.
      int met = Crossed(0.0, 0.0, at) ? 1 : 0;
      // Runs a full second past the moment, so a second hit in a later step is caught as well as a
      // missing one.
      for (double t = 0.0; t < at + 1.0;) {
        // The sum is built up the way an effect's clock is; computing a multiple of dt instead
        // would hide the rounding this test is about.
        t += dt;
        met += Crossed(t, dt, at) ? 1 : 0;
      }
      EXPECT_EQ(1, met);
    }
  }
}

}  // namespace
