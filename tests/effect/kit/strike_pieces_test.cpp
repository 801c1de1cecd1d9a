// The lightning strike, the thrust hit and the down hit of the kit, with
// the strike curves and the readers of request parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/kit/down_hit.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/lightning.h"
#include "effect/kit/lightning_strike.h"
#include "effect/kit/proxy_rects.h"
#include "effect/kit/thrust_hit.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

template <class T>
int CountEffectsOf() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<T*>(e) ? 1 : 0;
  return n;
}

TEST(StrikeCurves, RiseHoldAndFallAtTheirCorners) {
  struct curve_case_t {
    double t, half_hold, plateau;
  } const cases[] = {
      {0, 0, 0}, {0.025, 0.05, 0.5}, {0.25, 0.5, 1}, {0.5, 1, 1}, {0.85, 1, 1}, {0.9, 2.0 / 3, 1}, {0.95, 1.0 / 3, 0.5},
      {1, 0, 0},
  };
  for (const curve_case_t& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(c.half_hold, EaseRiseHalfHold(c.t), 1e-6);
    EXPECT_NEAR(c.plateau, EasePlateauLate(c.t), 1e-6);
  }
}

TEST(RequestValues, NotANumberReadsZeroAndTheLimitsHold) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(0.0, RequestSeconds(nan));
  EXPECT_EQ(3.0, RequestSeconds(3));
  EXPECT_EQ(-3.0, RequestSeconds(-3));
  EXPECT_EQ(kRequestSecondsLimit, RequestSeconds(1e6f));
  EXPECT_EQ(-kRequestSecondsLimit, RequestSeconds(-std::numeric_limits<float>::infinity()));
  EXPECT_EQ(0.0f, RequestLength(nan));
  EXPECT_EQ(7.9f, RequestLength(7.9f));
  EXPECT_EQ(kRequestLengthLimit, RequestLength(1e6f));
}

// A strike of length 0 has a streak of no life: it ends on its first update,
// its three bolts with it.
TEST_F(EffectTest, AStrikeOfLengthZeroEndsAtOnce) {
  auto* volt = new efEffect::CLightningVolt(D3DXVECTOR3(0, 0, 0), 1.0f, true, 0, 0.3f, 0);
  ASSERT_NE(nullptr, volt->m_streak);
  EXPECT_EQ(0.0, volt->m_streak->m_duration);
  EXPECT_EQ(1, CountEffectsOf<efEffect::CLightningVolt>());
  EXPECT_EQ(3, CountEffectsOf<CLightningRun>());
  EffectFrameTime = 1.0 / 60;
  UpdateEffects(1.0 / 60);
  EXPECT_EQ(0, CountEffectsOf<efEffect::CLightningVolt>());
}

// The streak runs along the heading (0 along +z, pi/2 along +x) for 0.02 s a
// unit, its offset from minus the heading to plus it; its screen area is
// grown by half its height above and below.
TEST_F(EffectTest, TheStrikeRunsAlongItsHeadingAndItsOffsetCrossesTheHeading) {
  struct heading_case_t {
    float heading;
    D3DXVECTOR3 end;
  } const cases[] = {{0, {0, 0, 10}}, {static_cast<float>(kEffectPi / 2), {10, 0, 0}}};
  for (const heading_case_t& c : cases) {
    SCOPED_TRACE(c.heading);
    efEffect::CLightningVolt volt(D3DXVECTOR3(0, 0, 0), 2.0f, false, 0, c.heading, 10);
    const CBillboard& streak = *volt.m_streak;
    EXPECT_NEAR(0.2, streak.m_duration, 1e-6);
    EXPECT_FLOAT_EQ(-c.heading, streak.m_base.offset[0]);
    EXPECT_FLOAT_EQ(c.heading, streak.m_tracks[kTrackOffset].a[0]);
    EXPECT_NEAR(c.end.x, streak.m_tracks[kTrackPosition].a[0], 1e-5);
    EXPECT_NEAR(c.end.z, streak.m_tracks[kTrackPosition].a[2], 1e-5);
    EXPECT_FLOAT_EQ(5.0f, streak.m_tracks[kTrackSize].a[0]);
    EXPECT_FLOAT_EQ(1.0f, streak.m_tracks[kTrackSize].a[1]);
    EXPECT_FALSE(volt.m_flags & CEffect::kRegistered) << "its creator owns it";
  }
  // The bolts: trunc(7.9) / 2 = 3 segments each.
  effect_test::ResetEffectState();
  efEffect::CLightningVolt volt(D3DXVECTOR3(0, 0, 0), 1.0f, false, 0, 0, 7.9f);
  for (CEffect* e : EffectTable.slots)
    if (auto* run = dynamic_cast<CLightningRun*>(e)) {
      EXPECT_EQ(3, run->m_segments);
    }
  std::vector<EffectScreenRect> rects;
  StrikeScreenRects(volt.m_streak, rects);
  StrikeScreenRects(nullptr, rects);
  ASSERT_EQ(1u, rects.size());
  float r[4];
  volt.m_streak->GetScreenRect(r);
  const float h = (r[3] - r[1]) / 2;
  EXPECT_FLOAT_EQ(r[1] - h, rects[0].top);
  EXPECT_FLOAT_EQ(r[3] + h, rects[0].bottom);
  EXPECT_EQ(r[0], rects[0].left);
}

// The strike from a request: a flash, eight fanned bolts 0.02 s apart by
// pairs, then the strike of the request's width, heading and length.
TEST_F(EffectTest, TheRequestedStrikeFansEightBoltsAndEndsWithItsStreak) {
  EffectRequest request;
  request.position = D3DXVECTOR3(1, 0, 2);
  request.direction.x = 0.5f;
  request.scale = 2;
  request.param1.f = 6;
  request.time = -0.5;
  efEffect::CLightningVolt* volt = SpawnLightningStrike(request, true);
  ASSERT_NE(nullptr, volt);
  EXPECT_TRUE(volt->m_flags & CEffect::kRegistered);
  EXPECT_EQ(-0.5, volt->m_time);
  EXPECT_EQ(3, effect_test::CountPieces()) << "the shine flash";
  std::vector<double> delays;
  for (CEffect* e : EffectTable.slots)
    if (auto* run = dynamic_cast<CLightningRun*>(e); run && run->m_depthTest == 0)
      delays.push_back(-run->m_time);
  ASSERT_EQ(8u, delays.size());
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(0.02 * (i / 2), delays[i], 1e-12) << i;
  EXPECT_EQ(11, CountEffectsOf<CLightningRun>());
}

class ThrustHitTest : public EffectDeviceTest {
 protected:
  // The impact shafts: the "effect01" models of the table.
  static int Shafts() {
    int n = 0;
    for (CEffect* e : EffectTable.slots)
      if (auto* m = dynamic_cast<CEffectModel*>(e); m && m->m_duration == 0.2) ++n;
    return n;
  }
};

// The flare cones come once, in the update that passes 0.005 s; the impact
// bursts stop at four, except that the limit is read once per update: three
// made, then a step over two 0.035 s marks makes five.
TEST_F(ThrustHitTest, TheFourImpactsAreCheckedOncePerUpdate) {
  auto* thrust = new efEffect::CHitThrust2(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), false, 1.0f);
  EffectFrameTime = 0;
  UpdateEffects(0);
  EXPECT_EQ(0, thrust->m_thrust.emitted);
  // 0.04, 0.08 and 0.12 s: one mark each.
  for (int i = 0; i < 3; ++i) {
    EffectFrameTime = 0.04;
    UpdateEffects(0.04);
  }
  ASSERT_EQ(3, thrust->m_thrust.emitted);
  // 0.12 to 0.19 s passes 0.14 and 0.175.
  EffectFrameTime = 0.07;
  UpdateEffects(0.07);
  EXPECT_EQ(5, thrust->m_thrust.emitted);
  EXPECT_EQ(5, Shafts());
  EffectFrameTime = 0.035;
  UpdateEffects(0.035);
  EXPECT_EQ(5, thrust->m_thrust.emitted) << "no more once four are made";
}

TEST_F(ThrustHitTest, FlareConesComeOnceAndTheThrustEndsAtAThirdOfASecond) {
  auto* thrust = new efEffect::CHitThrust2(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), true, 1.0f);
  const auto flares = [] {
    int n = 0;
    for (CEffect* e : EffectTable.slots)
      if (auto* m = dynamic_cast<CEffectModel*>(e); m && m->m_duration == 0.3) ++n;
    return n;
  };
  EffectFrameTime = 0;
  UpdateEffects(0);
  EXPECT_EQ(0, flares()) << "the first update has no step";
  int frame = 0;
  while (IsEffectRegistered(thrust) && frame < 60) {
    EffectFrameTime = 1.0 / 60;
    UpdateEffects(1.0 / 60);
    ++frame;
    // The two flares, made in the first frame, live 0.3 s.
    if (frame <= 10) {
      EXPECT_EQ(2, flares()) << frame;
    }
  }
  EXPECT_EQ(21, frame) << "ends in the update that reaches 0.35 s";
}

// Sparks of a tint take its colour, a tint of 0 is white, and the tint's
// alpha never reaches them (160 to 239).
TEST_F(EffectTest, ThrustSparksTakeTheTintsColourNotItsAlpha) {
  for (std::uint32_t tint : {0u, 0x00C83232u, 0x7FC83232u}) {
    SCOPED_TRACE(tint);
    effect_test::ResetEffectState();
    SpawnTintedThrustSparks(D3DXVECTOR3(0, 0, 0), tint, 1.0f);
    const std::vector<const CBillboard*> sparks = effect_test::HeldPieces();
    ASSERT_EQ(24u, sparks.size());
    for (const CBillboard* b : sparks) {
      EXPECT_EQ(tint == 0 ? 0xFFFFFFu : 0xC83232u, b->m_base.color & 0xFFFFFF);
      EXPECT_GE(b->m_base.color >> 24, 160u);
      EXPECT_LT(b->m_base.color >> 24, 240u);
      EXPECT_LE(b->m_time, 0);
      EXPECT_GT(b->m_time, -0.2);
    }
  }
}

// Below size 2.5 the slam shows its ring, explosion and balls and ends on
// its first update; from 2.5 it raises its fountain of streaks.
TEST_F(EffectDeviceTest, ASmallDownHitEndsOnItsFirstUpdate) {
  for (float size : {2.49f, 2.5f}) {
    SCOPED_TRACE(size);
    effect_test::ResetEffectState();
    new efEffect::CDownHitEx(D3DXVECTOR3(0, 0, 0), size);
    const int balls = effect_test::CountPieces();
    EXPECT_EQ(24, balls);
    EffectFrameTime = 0;
    UpdateEffects(0);
    EXPECT_EQ(size >= 2.5f ? 1 : 0, CountEffectsOf<efEffect::CDownHitEx>());
    EffectFrameTime = 0.05;
    UpdateEffects(0.05);
    EXPECT_EQ(size >= 2.5f ? balls + 5 : balls, effect_test::CountPieces());
  }
}

}  // namespace
