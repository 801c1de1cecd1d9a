// The thunderbolts, the railgun and thunder field, the upper and down hits
// and the directed impacts of the elemental family: their spawn table and
// the cases traced by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/lightning.h"
#include "effect/kit/lightning_strike.h"
#include "effect/magic/impacts.h"
#include "effect/magic/railgun.h"
#include "effect/magic/thunder_volt.h"
#include "effect/magic/upper_hits.h"
#include "effect/numbers/effect_init.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace {

using effect_test::EffectDeviceTest;

template <class T>
int Count() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<T*>(e) ? 1 : 0;
  return n;
}

void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

EffectRequest Request(int id, float scale = 1.0f) {
  EffectRequest request;
  request.id = id;
  request.position = D3DXVECTOR3(1, 0, -2);
  request.scale = scale;
  return request;
}

TEST_F(EffectDeviceTest, ElementalSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table = effect_test::spawn_table_t::Table(
      {102, 103, 104, 127, 130, 131, 132, 133, 134, 135, 136, 137, 138, 151, 156, 342, 343, 384, 488, 509, 537, 538,
       539, 550, 551, 553, 573, 574, 591, 617, 641, 663});
  test_support::expect_golden("tests/effect/magic/golden/spawn_table.txt", table);
}

// The sixteen strikes fall in the same pattern whatever the engine held,
// and the engine goes on from where it was.
TEST_F(EffectDeviceTest, TheScatteredStrikesRepeatAndPutTheEngineBack) {
  InitEffectSystem();
  std::string pictures[2];
  const ostrel::xorshift128_t seeds[2] = {{1, 2, 3, 4}, {0xDEADBEEF, 5, 6, 7}};
  for (int i = 0; i < 2; ++i) {
    effect_test::ResetEffectState();
    ostrel::game_random = seeds[i];
    EffectRequest request = Request(663, 2);
    request.param1.f = 0.5f;
    CreateEffectById(request);
    EXPECT_EQ(seeds[i].w, ostrel::game_random.w);
    EXPECT_EQ(seeds[i].x, ostrel::game_random.x);
    EXPECT_EQ(16, Count<efEffect::CThunderVolt>());
    pictures[i] = effect_test::DumpPieces();
    for (CEffect* e : EffectTable.slots)
      if (auto* v = dynamic_cast<efEffect::CThunderVolt*>(e)) {
        char line[96];
        std::snprintf(line, sizeof line, "%g %g %g %g\n", v->m_position.x, v->m_position.z, v->m_time, v->m_delay);
        pictures[i] += line;
      }
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

// One fan of eight bolts for a charge below 0.4444 s, two from it on.
TEST_F(EffectDeviceTest, TheRailgunFiresAFanPerFifthOfItsCharge) {
  InitEffectSystem();
  struct fan_case_t {
    float charge;
    int bolts;
  } const cases[] = {{0, 8}, {0.4444f, 8}, {0.4445f, 16}, {1.0f, 32}, {-3, 8}};
  for (const fan_case_t& c : cases) {
    SCOPED_TRACE(c.charge);
    effect_test::ResetEffectState();
    EffectRequest request = Request(104);
    request.param1.f = c.charge;
    CEffect* railgun = CreateEffectById(request);
    ASSERT_NE(nullptr, dynamic_cast<efEffect::CRailgun*>(railgun));
    EXPECT_TRUE(railgun->m_flags & CEffect::kRegistered);
    EXPECT_EQ(c.bolts, Count<CLightningRun>());
  }
}

// No strike on the first update (no step), then one per 0.01 s mark: five
// in a frame of 0.05 s, with a ground ring on the second and fourth.
TEST_F(EffectDeviceTest, TheThunderFieldStrikesOncePerHundredthOfASecond) {
  auto* field = new efEffect::CThunder(D3DXVECTOR3(0, 0, 0), 40, 1, 1);
  Step(0);
  EXPECT_EQ(0, Count<CLightningVolt>());
  Step(0.05);
  EXPECT_EQ(6, field->m_strikes);
  EXPECT_EQ(15, Count<CLightningVolt>());
  EXPECT_EQ(5, Count<CThunderBall>());
  EXPECT_EQ(2, effect_test::CountPieces());
  int struck = 0;
  for (int cell : field->m_cells) struck += cell;
  EXPECT_EQ(6, struck);
  // It ends with the 36th cell; strikes due the same frame are dropped.
  Step(0.3);
  EXPECT_FALSE(IsEffectRegistered(field));
}

// At 60 updates a second the upper hit lays five or six bombs and ends at
// about 0.3 s; the bomb that reaches the end of the trail is still laid.
TEST_F(EffectDeviceTest, TheUpperHitLaysFiveOrSixBombs) {
  for (bool rising : {true, false}) {
    SCOPED_TRACE(rising);
    effect_test::ResetEffectState();
    auto* hit = new efEffect::CUpperHitEx(D3DXVECTOR3(0, 0, 0), 0.5f, 2.0f, rising, true);
    int frames = 0;
    Step(0);
    while (IsEffectRegistered(hit) && frames < 60) {
      Step(1.0 / 60);
      ++frames;
    }
    EXPECT_GE(Count<efEffect::CTwinkleBom>(), 5);
    EXPECT_LE(Count<efEffect::CTwinkleBom>(), 6);
    EXPECT_NEAR(0.3, frames / 60.0, 0.05);
  }
}

// Bombs come one per three units of the side hit's length; below 3 none.
// The thunder upper's delay holds back its flash and eleven bolts alike,
// not the sparks of its last step.
TEST_F(EffectDeviceTest, SideHitBombsFollowTheLengthAndTheUpperDelayHoldsItsBolts) {
  for (const auto& [length, bombs] : {std::pair{2.9f, 0}, std::pair{3.0f, 1}, std::pair{9.5f, 3}}) {
    SCOPED_TRACE(length);
    effect_test::ResetEffectState();
    EffectRequest request = Request(136);
    request.param1.f = length;
    CEffect* strike = SpawnThunderSideHit(request);
    EXPECT_TRUE(strike->m_flags & CEffect::kRegistered);
    EXPECT_EQ(bombs, Count<efEffect::CTwinkleBom>());
  }
  effect_test::ResetEffectState();
  EffectRequest request = Request(151, 2);
  request.param1.f = 1.5f;  // below 2: the vertical bolts take their own count
  request.param2.f = 0.5f;
  SpawnThunderUpper(request);
  int held = 0;
  for (CEffect* e : EffectTable.slots)
    if (auto* run = dynamic_cast<CLightningRun*>(e)) {
      EXPECT_EQ(-0.5, run->m_time);
      ++held;
    }
  EXPECT_EQ(11, held);
  int flashes = 0, sparks = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) {
    if (b->m_time == -0.5) ++flashes;
    else if (b->m_time > -0.2) ++sparks;
  }
  EXPECT_EQ(3, flashes);
  EXPECT_EQ(12, sparks);
}

// However long the step, no more than four impacts; the eighth cone ends
// the blow (about 0.32 s).
TEST_F(EffectDeviceTest, TheDirectedImpactMakesFourImpactsAndEightCones) {
  auto* impact = new efEffect::CDirImpact(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 15);
  Step(0);
  Step(0.3);
  EXPECT_EQ(4, impact->m_impacts);
  EXPECT_EQ(7, impact->m_cones);
  Step(0.04);
  EXPECT_FALSE(IsEffectRegistered(impact));
}

// Two ring waves, one when it is built and one when its time passes 0.1 s.
TEST_F(EffectDeviceTest, TheWaveImpactSendsExactlyTwoRings) {
  InitEffectSystem();
  CreateEffectById(Request(550));
  const auto rings = [] {
    int n = 0;
    for (CEffect* e : EffectTable.slots)
      if (auto* m = dynamic_cast<CEffectModel*>(e); m && m->m_duration == 0.4) ++n;
    return n;
  };
  EXPECT_EQ(1, rings());
  EXPECT_EQ(1, Count<efEffect::CWaveImpact>());
  int frames = 0;
  while (Count<efEffect::CWaveImpact>() > 0 && frames < 60) {
    Step(1.0 / 60);
    ++frames;
  }
  EXPECT_EQ(2, rings());
  EXPECT_GE(frames, 7);
  EXPECT_LE(frames, 8);
}

// A thunderbolt's delay holds every piece and reports no area meanwhile;
// without a delay it makes no warning glow.
TEST_F(EffectDeviceTest, AThunderboltWaitsItsDelayBehindAGlow) {
  for (double delay : {0.0, 0.5}) {
    SCOPED_TRACE(delay);
    effect_test::ResetEffectState();
    auto* volt = new efEffect::CThunderVolt(D3DXVECTOR3(0, 0, 0), false, delay, 0, 1.0f);
    const std::vector<const CBillboard*> pieces = effect_test::HeldPieces();
    ASSERT_EQ(delay > 0 ? 2u : 1u, pieces.size());
    for (CEffect* e : EffectTable.slots)
      if (auto* bolt = dynamic_cast<CLightningVolt*>(e)) {
        EXPECT_EQ(-delay, bolt->m_time);
      }
    Step(0);
    std::vector<EffectScreenRect> rects;
    volt->AddScreenRects(rects);
    EXPECT_EQ(delay > 0 ? 0u : 1u, rects.size());
  }
}

}  // namespace
