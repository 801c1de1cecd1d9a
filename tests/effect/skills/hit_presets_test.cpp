/*
 * Runs the hit and smoke spawners and checks the billboards they leave behind. One table of
 * spawners feeds two tests: a comparison with a golden text and a check that the piece count does
 * not depend on scale. The other tests call single spawners and compare colours, heights, start
 * times and sizes with plain numbers. The pieces live in global tables, so a test that spawns
 * again for a fresh count first resets the effect state.
 */
#include "effect/kit/hit_presets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/kit/emitters.h"
#include "effect/kit/rising_smoke.h"
#include "effect/skills/white_smoke.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/golden.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;

// The heights of 0.5 expected further down are plain numbers, not offsets from this point, so a
// change of y can break them.
const D3DXVECTOR3 kPresetAt(1, 0, -2);

// The name heads the case's section in the golden text and labels failures; scale is the sole
// argument left open, the lambdas fix the others.
struct preset_case_t {
  const char* name;
  std::function<void(float scale)> spawn;
};

const std::vector<preset_case_t>& Presets() {
  // Built once, on the first call. The order here is the order of the sections in the golden text,
  // so adding or moving a case changes that file.
  static const std::vector<preset_case_t> cases = {
      {"SpawnWhiteSmoke", [](float s) { SpawnWhiteSmoke(kPresetAt, s); }},
      {"SpawnHitFlareRing", [](float s) { SpawnHitFlareRing(kPresetAt, s, 0.5f); }},
      {"SpawnStandardHitRing", [](float s) { SpawnStandardHitRing(kPresetAt, s, 0.5f); }},
      {"SpawnFlameHitFlareRing", [](float s) { SpawnFlameHitFlareRing(kPresetAt, s, 0.5f); }},
      {"SpawnFlameHitRing", [](float s) { SpawnFlameHitRing(kPresetAt, s, 0.5f); }},
      {"SpawnImpactFlash", [](float s) { SpawnImpactFlash(kPresetAt, s); }},
      {"SpawnBallScatter", [](float s) { SpawnBallScatter(kPresetAt, s); }},
      {"SpawnSmokeBurst", [](float s) { SpawnSmokeBurst(kPresetAt, s, 0.5, 0.3); }},
  };
  return cases;
}

TEST_F(EffectDeviceTest, HitPresetsAndWhiteSmokeSpawnTheirPieces) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  std::string out;
  for (const preset_case_t& c : Presets()) {
    effect_test::ResetEffectState();
    // Seeding inside the loop keeps each section independent of how many random numbers the
    // earlier cases drew.
    effect_test::SeedSpawnEngine();
    c.spawn(2.0f);
    out += "== " + std::string(c.name) + "\n" + effect_test::DumpPieces() + effect_test::DumpEngine();
  }
  effect_test::ResetEffectState();
  test_support::expect_golden("tests/effect/skills/golden/hit_preset_pieces.txt", out);
}

// A scale of 0 still spawns every piece, only of size 0.
TEST_F(EffectDeviceTest, HitPresetsAtScaleZeroSpawnEveryPiece) {
  // The engine is not seeded here, so a preset whose piece count varied with its random draws
  // could fail this test.
  for (const preset_case_t& c : Presets()) {
    SCOPED_TRACE(c.name);
    effect_test::ResetEffectState();
    c.spawn(1.0f);
    const int full = CountPieces();
    effect_test::ResetEffectState();
    c.spawn(0.0f);
    // Without this, a preset that spawned nothing at either scale would pass as equal.
    EXPECT_GT(full, 0);
    EXPECT_EQ(full, CountPieces());
  }
}

TEST_F(EffectDeviceTest, WhiteSmokeIsTwoPuffsAndTheCloudShowsOnlyTheWideEnd) {
  SpawnWhiteSmoke(kPresetAt, 2.0f);
  SpawnWhiteSmoke(kPresetAt, 2.0f);  // nothing merges: four puffs
  ASSERT_EQ(4, CountPieces());
  const CVertexMgr* smoke_layer = GetVertexMgr(2);
  ASSERT_NE(nullptr, smoke_layer);
  for (const CBillboard* b : smoke_layer->m_billboards.slots) {
    if (!b) continue;
    EXPECT_EQ(0xA0F0F0F0u, b->m_base.color);
    EXPECT_FLOAT_EQ(0.5f, b->m_base.position[1]);
    EXPECT_EQ(0.0, b->m_time);
  }

  effect_test::ResetEffectState();
  SpawnWhiteSmokeCloud(kPresetAt, 2.0f);
  const efEffect::CSmoke* cloud = nullptr;
  for (const CEffect* e : EffectTable.slots)
    if (const auto* s = dynamic_cast<const efEffect::CSmoke*>(e)) cloud = s;
  ASSERT_NE(nullptr, cloud);
  // No update has run since the spawn, so the cloud begins with 0.4 s already on its clock.
  EXPECT_EQ(0.4, cloud->m_time);
  EXPECT_FLOAT_EQ(0.5f, cloud->m_centre.y);
  EXPECT_EQ(2.0f, cloud->m_size);
  EXPECT_EQ(0xA0F0F0F0u, cloud->m_color);
  EXPECT_EQ(0.015, cloud->m_interval);
  EXPECT_EQ(0.0f, cloud->m_startRadius);
}

// The puff ends 3.5 to 5 sizes above its start; its age starts where asked,
// and a life of 0 or less leaves it still, ending in its first update.
TEST_F(EffectDeviceTest, RisingSmokeRisesByItsSizeAndStartsAtItsAge) {
  for (int seed = 0; seed < 10; ++seed) {
    effect_test::ResetEffectState();
    // Ten different engine states, first word 7 to 16, try the random rise at several draws.
    ostrel::game_random = ostrel::xorshift128_t{7u + seed, 2, 3, 4};
    CBillboard* b = SpawnRisingSmoke(kPresetAt, 0xA0C85032, 0.5, 2.0f, -0.1, 5.0f, 5, true);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(-0.1, b->m_time);
    EXPECT_EQ(1, b->m_depthTest);
    // Jumps to just before the end of the 0.5 s life; the update of 0 s then computes the position
    // without passing the end. At size 2 the rise must lie between 7 and 10.
    b->m_time = 0.5 - 1e-9;
    b->Update(0);
    const float rise = b->m_cur.position[1] - kPresetAt.y;
    EXPECT_GE(rise, 3.5f * 2 - 1e-3f);
    EXPECT_LE(rise, 5.0f * 2 + 1e-3f);
  }
  effect_test::ResetEffectState();
  CBillboard* still = SpawnRisingSmokeNoDepth(kPresetAt, 0xA0C85032, 0, 2.0f, 0, 5.0f, 5);
  ASSERT_NE(nullptr, still);
  EXPECT_EQ(0, still->m_depthTest);
  EXPECT_EQ(nullptr, still->m_tracks[kTrackPosition].interpolator);
  UpdateEffects(1.0 / 60);
  EXPECT_EQ(0, CountPieces());
}

// The burst's puffs all wait 0.4 s less their given age; the scatter's balls
// up to 0.07 s.
TEST_F(EffectDeviceTest, SmokeBurstAndBallScatterStartLate) {
  SpawnSmokeBurst(kPresetAt, 1.0f, 0.5, 0.3);
  ASSERT_EQ(20, CountPieces());
  // The given age of 0.3 less the wait of 0.4 is -0.1, compared with a tolerance because the
  // subtraction is not exact in binary.
  for (const CBillboard* b : effect_test::HeldPieces()) EXPECT_NEAR(-0.1, b->m_time, 1e-12);
  effect_test::ResetEffectState();
  SpawnBallScatter(kPresetAt, 1.0f);
  const std::vector<const CBillboard*> balls = effect_test::HeldPieces();
  ASSERT_EQ(20u, balls.size());
  // The index picks the expected size, so this relies on the held pieces coming in the order they
  // were spawned.
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const CBillboard* b = balls[i];
    EXPECT_LE(b->m_time, 0.0);
    EXPECT_GT(b->m_time, -0.07);
    EXPECT_EQ(0, b->m_depthTest);
    const float half = i < 10 ? 1.0f : 0.5f;  // the second ten are half as big
    // The first ten balls measure 0.28 to 0.42, the second ten 0.14 to 0.21.
    EXPECT_GE(b->m_base.size[0], 0.28f * half - 1e-6f);
    EXPECT_LT(b->m_base.size[0], 0.42f * half);
  }
}

}  // namespace
