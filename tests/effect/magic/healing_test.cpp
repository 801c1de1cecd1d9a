/*
 * Moves healing effects through time by hand and checks the billboards they leave behind, then
 * checks the shared glow helpers they sit beside. The heal tests build an effect, advance it with
 * Step and compare CountPieces before and after, so they depend on the piece count starting from a
 * known state. Effects stepped here are not run by the effect table: when Update returns false the
 * test itself deletes them. The request test goes the other way, through CreateEffectById, and
 * looks the built heal up in EffectTable.
 */
#include "effect/magic/healing.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/kit/proxy_rects.h"
#include "effect/magic/shared_glows.h"
#include "effect/numbers/effect_init.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectTest;
using efEffect::CHeal;

const D3DXVECTOR3 kHealAt(1, 0, -2);

// Steps the heal as the table would and tells whether it goes on.
bool Step(CEffect* effect, double dt) {
  // The clock moves before Update runs, so Update sees the time at the end of the step and the
  // frame began at m_time - dt.
  effect->m_time += dt;
  return effect->Update(dt);
}

TEST_F(EffectTest, HelixEmitsFromTheFramesStartAndEndsOrBurstsAtItsTime) {
  auto* plain = new CHeal(kHealAt, 0xC828C828, 0, false, 1.0f, 1.0f);
  EXPECT_TRUE(Step(plain, 0));
  EXPECT_EQ(0, CountPieces());
  // One pair falls due every 0.02 s, so 0.1 s gives 5 pairs, or 10 pieces.
  EXPECT_TRUE(Step(plain, 0.1));
  EXPECT_EQ(10, CountPieces());  // five pairs
  // The first pair stands where the helix starts: 3 A out, at the foot.
  const CVertexMgr* layer = GetVertexMgr(5);
  ASSERT_NE(nullptr, layer);
  const CBillboard* first = layer->m_billboards.slots[0];
  ASSERT_NE(nullptr, first);
  EXPECT_FLOAT_EQ(kHealAt.x - 3, first->m_base.position[0]);
  EXPECT_FLOAT_EQ(0, first->m_base.position[1]);
  EXPECT_FALSE(Step(plain, 0.6));  // 0.7 s: the plain helix ends
  delete plain;

  // A count of 0 or below means no sparkles: the heal ends with its burst. With 3 it lives on to
  // play them.
  struct burst_case_t {
    int sparkles;
    int pairs_after_burst;
  } const cases[] = {{0, 0}, {3, 3}, {-2, 0}};
  for (const burst_case_t& c : cases) {
    SCOPED_TRACE(c.sparkles);
    effect_test::ResetEffectState();
    auto* heal = new CHeal(kHealAt, 0xC85050F0, c.sparkles, true, 1.0f, 1.0f);
    Step(heal, 0);
    const int before = CountPieces();
    const bool goes_on = Step(heal, 0.7);
    // At a pair per 0.02 s, 0.7 s gives 35 pairs, or 70 pieces; the burst adds 32, making 102.
    EXPECT_EQ(35 * 2 + 32, CountPieces() - before);  // the helix to 0.7 s and the burst
    EXPECT_EQ(c.pairs_after_burst > 0, goes_on);
    if (!goes_on) {
      delete heal;
      continue;
    }
    // The burst sets the clock back to zero, so the sparkles are timed from the burst and not from
    // the heal's start.
    EXPECT_EQ(0.0, heal->m_time);
    const int after_burst = CountPieces();
    int steps = 0;
    while (Step(heal, 0.05) && steps < 100) ++steps;
    // Only updates that return true are counted. Three sparkles give true, true, false, hence 2.
    // The limit of 100 stops a heal that would never end.
    EXPECT_EQ(c.pairs_after_burst - 1, steps);
    EXPECT_EQ(c.pairs_after_burst * 2 * 2, CountPieces() - after_burst);  // two sparkles of two pieces
    delete heal;
  }
}

TEST_F(EffectTest, AHealStoppedByAlphaZeroGoesOnWhenGivenAlphaAgain) {
  auto* heal = new CHeal(kHealAt, 0xC85050F0, 0, true, 1.0f, 1.0f);
  heal->SetAlpha(0);
  heal->SetAlpha(128);
  EXPECT_TRUE(Step(heal, 0));
  heal->SetAlpha(0);
  EXPECT_FALSE(Step(heal, 0.02));
  delete heal;
}

TEST_F(EffectTest, HealNumbersReadTheirRadiusAndSparklesFromTheRequest) {
  InitEffectSystem();
  // 348 keeps a radius of 1 and takes its sparkles from param1; 349 also takes its radius from
  // param2. 318 ignores the 3 in param1 and returns null although its heal is running.
  struct request_case_t {
    int id;
    float param1, param2;
    float radius;
    int sparkles;
    bool returned;
  } const cases[] = {
      {348, 3, 0, 1.0f, 3, true}, {349, 2, 2.5f, 2.5f, 2, true}, {318, 3, 0, 1.0f, 0, false},
  };
  for (const request_case_t& c : cases) {
    SCOPED_TRACE(c.id);
    effect_test::ResetEffectState();
    EffectRequest request;
    request.id = c.id;
    request.position = kHealAt;
    request.scale = 2.0f;
    request.param1.f = c.param1;
    request.param2.f = c.param2;
    CEffect* returned = CreateEffectById(request);
    const CHeal* heal = nullptr;
    // The table is searched because 318 hands back no pointer to inspect.
    for (const CEffect* e : EffectTable.slots)
      if (const auto* h = dynamic_cast<const CHeal*>(e)) heal = h;
    ASSERT_NE(nullptr, heal);
    EXPECT_EQ(c.returned ? heal : nullptr, returned);
    EXPECT_EQ(c.radius, heal->m_radius);
    EXPECT_EQ(2.0f, heal->m_size);
    EXPECT_EQ(c.sparkles, heal->m_sparkleCount);
  }
  effect_test::ResetEffectState();
  EffectRequest aura;
  aura.id = 281;
  CEffect* simple = CreateEffectById(aura);
  ASSERT_NE(nullptr, dynamic_cast<efEffect::CSimpleHeal*>(simple));
  // Number 281 comes back unregistered, so the caller owns it and must delete it.
  EXPECT_FALSE(simple->m_flags & CEffect::kRegistered);
  delete simple;
}

TEST_F(EffectTest, ASimpleHealDrizzlesForFourTenths) {
  efEffect::CSimpleHeal heal(kHealAt, 1.0f);
  EXPECT_TRUE(Step(&heal, 0));
  EXPECT_TRUE(Step(&heal, 0.2));
  EXPECT_EQ(20 + 2 * 2 * 2, CountPieces());  // crosses every 0.01 s, two sparkle pairs
  EXPECT_FALSE(Step(&heal, 0.2));
  EXPECT_EQ(2, heal.m_sparklesDone);
}

// Alpha 0x96 is 150 and a third of it is 50, or 0x32, with the other colour bytes unchanged. The
// delay is a clock that starts at -0.07 and has to climb to zero.
TEST_F(EffectTest, CrossSparkleGlowsAtAThirdOfItsAlphaAndWaitsItsDelay) {
  SpawnCrossSparkle(kHealAt, 0x96C86432, 1.0, 2.0f, 0.5f, 0.07);
  const CVertexMgr* layer = GetVertexMgr(5);
  ASSERT_NE(nullptr, layer);
  ASSERT_EQ(2, CountPieces());
  const CBillboard* cross = layer->m_billboards.slots[0];
  const CBillboard* glow = layer->m_billboards.slots[1];
  EXPECT_EQ(0x96C86432u, cross->m_base.color);
  EXPECT_EQ(0x32C86432u, glow->m_base.color);
  EXPECT_FLOAT_EQ(0.6f, glow->m_base.size[0]);
  EXPECT_EQ(-0.07, cross->m_time);
  EXPECT_EQ(-0.07, glow->m_time);
  EXPECT_EQ(0, cross->m_depthTest);
}

TEST(SharedGlows, CurvesRiseEarlyOrPulseFiveTimes) {
  EXPECT_EQ(1.0, EaseSqrtRiseQuarter(0.25));
  EXPECT_EQ(1.0, EaseSqrtRiseQuarter(0.9));
  for (EaseFunc rise : {EaseSqrtRiseQuarter, EaseSqrtRiseFifth, EaseSqrtRiseTwoFifths}) EXPECT_EQ(0.0, rise(0));
  EXPECT_FLOAT_EQ(1.0f, static_cast<float>(EaseSqrtRiseFifth(0.2)));
  for (int i = 0; i <= 10; ++i) {
    EXPECT_NEAR(0.0, EaseAbsSinFive(0.1 * i), 1e-5) << i;
    // The peaks lie midway between zeros; one after the last zero would be at 1.05, outside the
    // curve's range.
    if (i < 10) {
      EXPECT_NEAR(1.0, EaseAbsSinFive(0.1 * i + 0.05), 1e-5) << i;
    }
  }
}

// A proxy's rectangle whole or shrunk to its middle 60 %; a gone proxy
// adds nothing.
TEST(SharedGlows, ProxyScreenRectsWholeOrShrunk) {
  const BillboardDesc desc(0, D3DXVECTOR3(10, 20, 0), 5, 10, 0, nullptr);
  CBillboard proxy(1.0, desc, 5);
  std::vector<EffectScreenRect> rects;
  ProxyScreenRect(&proxy, rects);
  ProxyScreenRectShrunk(&proxy, rects);
  ProxyScreenRect(nullptr, rects);
  ProxyScreenRectShrunk(nullptr, rects);
  ASSERT_EQ(2u, rects.size());
  float whole[4];
  proxy.GetScreenRect(whole);
  EXPECT_EQ(whole[0], rects[0].left);
  EXPECT_EQ(whole[3], rects[0].bottom);
  // Keeping the middle 60 % takes 20 % off each side: a rectangle from 0 to 100 becomes 20 to 80.
  const float w = whole[2] - whole[0], h = whole[3] - whole[1];
  EXPECT_FLOAT_EQ(whole[0] + 0.2f * w, rects[1].left);
  EXPECT_FLOAT_EQ(whole[1] + 0.2f * h, rects[1].top);
  EXPECT_FLOAT_EQ(whole[2] - 0.2f * w, rects[1].right);
  EXPECT_FLOAT_EQ(whole[3] - 0.2f * h, rects[1].bottom);
}

}  // namespace
