/*
 * Checks the lightning kit by building or ticking bolts, volts, runs, beams and thunder balls and
 * then reading their fields. Objects on the stack are worked directly through calls such as
 * BuildBolt and AddPoint, while table-driven tests let UpdateEffects move the effects on, with an
 * update of 0 before the timed steps. Where an effect is looked at after its end, the test sets
 * kKeep beforehand and deletes the object itself.
 */
#include "effect/kit/lightning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/golden.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

// The path is straight and 10 long with kB halfway, so the curve has no bend of its own; tests of
// the curve's shape lift the middle to y = 4 instead.
const D3DXVECTOR3 kA(0, 0, 0), kB(5, 0, 0), kC(10, 0, 0);

TEST_F(EffectTest, SegmentCountsAreClampedToOneToThirtyTwo) {
  struct Case {
    int given, used;
  };
  for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{7, 7}, Case{32, 32}, Case{40, 32}}) {
    SCOPED_TRACE(c.given);
    CEffectThunder thunder(kA, kB, kC, 1.0f, 0.5f, 0.03f);
    thunder.m_segments = c.given;
    EXPECT_TRUE(thunder.BuildBolt());
    // BuildBolt writes the clamped count back into m_segments. m_pointCount holds the same number
    // although Bolt runs from 0 to it inclusive: 40 becomes 32, and Bolt(32) is the end. Both ends
    // stay exact even with jitter.
    EXPECT_EQ(c.used, thunder.m_segments);
    EXPECT_EQ(c.used, thunder.m_pointCount);
    EXPECT_EQ(kA, thunder.Bolt(0));
    EXPECT_EQ(kC, thunder.Bolt(c.used));
  }
}

TEST_F(EffectTest, TheBaseCurvePassesThroughTheMiddleAcrossTheEnds) {
  CEffectThunder thunder(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 4, 0), D3DXVECTOR3(10, 0, 0), 1.0f, 0, 0);
  thunder.m_segments = 4;
  thunder.BuildBolt();
  EXPECT_EQ(D3DXVECTOR3(5, 4, 0), thunder.Base(2));
  // At u = 0.5 of the first half: A + (M - A) + (A - 2M + B) / 4 with M = B - (C - A) / 4.
  EXPECT_FLOAT_EQ(2.5f, thunder.Base(1).x);
  // M is (2.5, 4, 0) here, so y is 4 + (0 - 8 + 4) / 4 = 3.
  EXPECT_FLOAT_EQ(3.0f, thunder.Base(1).y);
  EXPECT_EQ(thunder.Base(1), thunder.Bolt(1)) << "no jitter";
}

TEST_F(EffectTest, ARebuildAtAnotherSegmentCountMakesItsCurveAfresh) {
  // The curve is kept between rebuilds at one count and lies after the bolt's
  // points, so a new count moves it: each count must find its own curve.
  CEffectThunder thunder(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 4, 0), D3DXVECTOR3(10, 0, 0), 1.0f, 0, 0);
  // The counts shrink, grow and then return to 2 with 8 in between, so a curve left over from any
  // earlier count would show up against the fresh bolt.
  for (int segments : {4, 2, 8, 2}) {
    SCOPED_TRACE(segments);
    CEffectThunder fresh(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 4, 0), D3DXVECTOR3(10, 0, 0), 1.0f, 0, 0);
    fresh.m_segments = thunder.m_segments = segments;
    thunder.BuildBolt();
    fresh.BuildBolt();
    for (int i = 0; i <= segments; ++i) {
      EXPECT_EQ(fresh.Base(i), thunder.Base(i)) << i;
      EXPECT_EQ(fresh.Bolt(i), thunder.Bolt(i)) << i;
    }
    // Each count in the list is even, so segments / 2 is a real point and lies exactly on the
    // middle.
    EXPECT_EQ(D3DXVECTOR3(5, 4, 0), thunder.Bolt(segments / 2)) << "no jitter: the curve's middle";
    EXPECT_EQ(D3DXVECTOR3(10, 0, 0), thunder.Bolt(segments));
  }
}

TEST_F(EffectTest, AVoltTakesItsJitterAndSegmentsFromThePath) {
  auto* volt = new CLightningVolt(0.5, kA, kB, kC, 1.0f, 0, 0);
  // The last two constructor arguments were 0, which asks for values taken from the path: its
  // length of 10 gives jitter 1 and 2 segments.
  EXPECT_FLOAT_EQ(1.0f, volt->m_jitter);
  EXPECT_EQ(2, volt->m_segments);
  EXPECT_EQ(2, volt->m_lastDrawn);
  // This is 0.03f widened to double. The comparison allows only a few units in the last place, so
  // the double 0.03 would not pass.
  EXPECT_DOUBLE_EQ(0.029999999329447746, volt->m_rebuildStep);
}

TEST_F(EffectTest, TheBoltIsRejitteredAtItsRateAndTheVoltFades) {
  auto* volt = new CLightningVolt(0.5, kA, kB, kC, 1.0f, 0.5f, 4);
  UpdateEffects(0);
  const D3DXVECTOR3 first = volt->Bolt(1);
  std::string rebuilds;
  for (int i = 0; i < 8; ++i) {
    // A rebuild also changes m_texTop, so comparing it across one update tells whether the bolt
    // was made anew in that update.
    const float top = volt->m_texTop;
    UpdateEffects(0.01);
    rebuilds += volt->m_texTop != top ? "x" : ".";
  }
  EXPECT_EQ("..x..x..", rebuilds) << "every 0.03 s";
  EXPECT_NE(first, volt->Bolt(1));
  // After 0.08 s of the 0.5 s life the alpha is 0.84 x 255 = 214.2, cut to 214; both colours must
  // fade together.
  EXPECT_EQ(static_cast<std::uint32_t>((1 - 0.08 / 0.5) * 255), volt->m_color >> 24);
  EXPECT_EQ(volt->m_color >> 24, volt->m_endColor >> 24);
  for (int i = 0; i < 34; ++i) UpdateEffects(0.01);  // 0.42 s: past 0.8 of the life
  EXPECT_EQ(0.0, volt->m_rebuildStep);
  // Must be set before the volt runs out at 0.5 s, because the pointer is still used and deleted
  // after the table lets go of it.
  volt->m_flags |= CEffect::kKeep;
  for (int i = 0; i < 9; ++i) UpdateEffects(0.01);
  EXPECT_FALSE(IsEffectRegistered(volt)) << "past its life";
  delete volt;
}

TEST_F(EffectTest, ARunShowsAWindowThatTravelsFromStartToEnd) {
  CLightningRun* run = SpawnLightningRun("thunder_00", kA, kB, kC, 1.0f, 0, 20, 1.0, 0.25f);
  EXPECT_EQ(1, run->m_taperedEnds);
  struct Case {
    double time;
    int first, last;
  };
  run->m_flags |= CEffect::kKeep;
  // The window is 0.25 x 20 = 5 segments long. The rows fit a head at 1.25 x time x 20 with the
  // tail 5 behind, both cut to whole numbers and held within 0 to 20: at 0.5 s, 12.5 and 7.5 give
  // 12 and 7.
  for (const Case& c : {Case{0, 0, 0}, Case{0.2, 0, 5}, Case{0.5, 7, 12}, Case{0.8, 15, 20}}) {
    SCOPED_TRACE(c.time);
    // Placing the run by its time and updating with a step of 0 lets each row stand alone, without
    // ticking up to it.
    run->m_time = c.time;
    run->Update(0);
    EXPECT_EQ(c.first, run->m_firstDrawn);
    EXPECT_EQ(c.last, run->m_lastDrawn);
  }
  run->m_time = 1.01;
  EXPECT_FALSE(run->Update(0));
  delete run;
}

TEST_F(EffectTest, ABeamKeepsTheNewest129PointsAndTheirTextureRun) {
  CEffectBeam beam(0xFFFFFFFF, false, 1.0, 0.5f, 0);
  for (int i = 0; i < 129; ++i) beam.AddPoint(D3DXVECTOR3(static_cast<float>(i), 0, 0));
  EXPECT_EQ(129, beam.PointCount());
  EXPECT_FLOAT_EQ(128.0f, beam.m_texAlong[128]) << "distance / (2 W) per point";
  // The 130th point pushes out the oldest, so index 0 now holds x = 1. The texture run goes on
  // from 128 to 129 rather than starting again.
  beam.AddPoint(D3DXVECTOR3(129, 0, 0));
  EXPECT_EQ(129, beam.PointCount());
  EXPECT_EQ(D3DXVECTOR3(1, 0, 0), beam.m_points[0]);
  EXPECT_EQ(D3DXVECTOR3(129, 0, 0), beam.m_points[128]);
  EXPECT_FLOAT_EQ(129.0f, beam.m_texAlong[128]);
  // Moving the last point measures again from the one before it: 128 + (131 - 128) / (2 x 0.5) =
  // 131.
  beam.SetLastPoint(D3DXVECTOR3(131, 0, 0));
  EXPECT_FLOAT_EQ(131.0f, beam.m_texAlong[128]);
}

TEST_F(EffectTest, AnEmptyBeamIgnoresMovingItsLastPoint) {
  CEffectBeam beam(0xFFFFFFFF, false, 1.0, 0.5f, 0);
  beam.SetLastPoint(D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(0, beam.PointCount());
}

TEST_F(EffectTest, AnExpiredBeamLivesWhileItsBillboardDoes) {
  auto* beam = new CEffectBeam(0xFFFFFFFF, true, 0.25, 0.5f, 2.0f);
  beam->m_flags |= CEffect::kKeep;
  beam->AddPoint(kA);
  beam->AddPoint(kB);
  const float rect[4] = {0, 0, 1, 1};
  beam->AttachBillboard(new CBillboard(1.0, BillboardDesc(0, kA, 1, 1, 0xFFFFFFFF, rect), 5));
  UpdateEffects(0);
  // Steps of 0.125 are exact in binary, so the ends at 0.25 s and 1 s fall right on an update. Of
  // the 0.5 s run here only the first 0.25 s scrolls the texture: 2 x 0.25 = 0.5.
  for (int i = 0; i < 4; ++i) UpdateEffects(0.125);
  EXPECT_TRUE(beam->m_expired);
  EXPECT_FLOAT_EQ(0.5f, beam->m_texAlong[0]) << "scrolled for the points' 0.25 s";
  EXPECT_TRUE(IsEffectRegistered(beam));
  for (int i = 0; i < 4; ++i) UpdateEffects(0.125);
  EXPECT_FALSE(IsEffectRegistered(beam)) << "the billboard ended at 1 s";
  EXPECT_TRUE(beam->m_billboards.empty());
  delete beam;
}

TEST_F(EffectDeviceTest, ABeamDrawLeavesTheDeviceAndItsBillboardAsItFoundThem) {
  auto* beam = new CEffectBeam(0xFFFFFFFF, true, 1.0, 0.1f, 0);
  for (float x : {-0.5f, 0.0f, 0.5f}) beam->AddPoint(D3DXVECTOR3(x, 0, 0.5f));
  const float rect[4] = {0, 0, 1, 1};
  auto* glow = new CBillboard(1.0, BillboardDesc(0, kA, 0.2f, 0.2f, 0xFFFFFFFF, rect), 5);
  beam->AttachBillboard(glow);
  beam->m_depthTest = 0;
  // The beam itself has depth testing off, so known values are set here to make a state left
  // changed by the draw visible.
  device()->SetRenderState(D3DRS_ZENABLE, TRUE);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  UpdateEffects(0);
  UpdateEffects(0.1);
  DrawEffectLayer(5, 1);
  DWORD z = 0, op = 0;
  device()->GetRenderState(D3DRS_ZENABLE, &z);
  device()->GetTextureStageState(0, D3DTSS_COLOROP, &op);
  EXPECT_EQ(static_cast<DWORD>(TRUE), z);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE), op);
  EXPECT_EQ(D3DXVECTOR3(0.5f, 0, 0.5f), D3DXVECTOR3(glow->m_cur.position)) << "moved to the newest point";
  EXPECT_EQ(0.2f, glow->m_cur.size[0]) << "its size back after the brighter core";
}

TEST_F(EffectDeviceTest, AThunderBallFiresItsBoltsAndGlowsInOrder) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  // Spawning draws on random numbers; without a fixed seed the text could not match the golden
  // file.
  effect_test::SeedSpawnEngine();
  auto* ball = SpawnThunderBall(D3DXVECTOR3(0, 1, 0), 9.0f, 1.5f, 0.1, false);
  ball->m_flags |= CEffect::kKeep;
  UpdateEffects(0);
  UpdateEffects(0.04);  // two bolts
  std::string out;
  char line[200];
  for (const CEffect* e : EffectTable.slots) {
    const auto* volt = dynamic_cast<const CLightningVolt*>(e);
    if (!volt) continue;
    // Six significant digits hide tiny rounding differences from the golden comparison. Lines
    // follow slot order, so the order of the bolts is pinned too.
    std::snprintf(line, sizeof line, "volt w=%.6g j=%.6g n=%d taper=%d z=%d tex=%s end(%.6g,%.6g,%.6g)\n",
                  volt->m_halfWidth, volt->m_jitter, volt->m_segments, volt->m_taperedEnds, volt->m_depthTest,
                  volt->m_texture ? volt->m_texture->LogName() : "-", volt->m_end.x, volt->m_end.y, volt->m_end.z);
    out += line;
  }
  out += effect_test::DumpPieces() + effect_test::DumpEngine();
  EXPECT_EQ(2, ball->m_boltCount);
  UpdateEffects(0.03);
  EXPECT_EQ(3, ball->m_boltCount);
  EXPECT_FALSE(IsEffectRegistered(ball)) << "floor(35 x 0.1) bolts";
  delete ball;
  test_support::expect_golden("tests/effect/kit/golden/thunder_ball.txt", out);
}

TEST_F(EffectTest, AThunderBallWithoutDurationStopsAfterOneBolt) {
  auto* ball = SpawnThunderBall(D3DXVECTOR3(0, 0, 0), 9.0f, 1.0f, 0, true);
  ball->m_flags |= CEffect::kKeep;
  UpdateEffects(0);
  UpdateEffects(0.05);
  // The limit, floor(35 x 0), is 0, yet one bolt is still fired before the ball ends.
  EXPECT_EQ(1, ball->m_boltCount);
  EXPECT_FALSE(IsEffectRegistered(ball));
  delete ball;
}

}  // namespace
