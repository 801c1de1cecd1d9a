#include "effect/skills/hit_presets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/kit/emitters.h"
#include "effect/skills/white_smoke.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/golden.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;

const D3DXVECTOR3 kPresetAt(1, 0, -2);

struct preset_case_t {
  const char* name;
  std::function<void(float scale)> spawn;
};

const std::vector<preset_case_t>& Presets() {
  static const std::vector<preset_case_t> cases = {
      {"SpawnWhiteSmoke", [](float s) { SpawnWhiteSmoke(kPresetAt, s); }},
      {"SpawnHitFlareRing", [](float s) { SpawnHitFlareRing(kPresetAt, s, 0.5f); }},
      {"SpawnStandardHitRing", [](float s) { SpawnStandardHitRing(kPresetAt, s, 0.5f); }},
      {"SpawnFlameHitFlareRing", [](float s) { SpawnFlameHitFlareRing(kPresetAt, s, 0.5f); }},
      {"SpawnFlameHitRing", [](float s) { SpawnFlameHitRing(kPresetAt, s, 0.5f); }},
      {"SpawnImpactFlash", [](float s) { SpawnImpactFlash(kPresetAt, s); }},
  };
  return cases;
}

TEST_F(EffectDeviceTest, HitPresetsAndWhiteSmokeSpawnTheirPieces) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  std::string out;
  for (const preset_case_t& c : Presets()) {
    effect_test::ResetEffectState();
    effect_test::SeedSpawnEngine();
    c.spawn(2.0f);
    out += "== " + std::string(c.name) + "\n" + effect_test::DumpPieces() + effect_test::DumpEngine();
  }
  effect_test::ResetEffectState();
  test_support::expect_golden("tests/effect/skills/golden/hit_preset_pieces.txt", out);
}

// A scale of 0 still spawns every piece, only of size 0.
TEST_F(EffectDeviceTest, HitPresetsAtScaleZeroSpawnEveryPiece) {
  for (const preset_case_t& c : Presets()) {
    SCOPED_TRACE(c.name);
    effect_test::ResetEffectState();
    c.spawn(1.0f);
    const int full = CountPieces();
    effect_test::ResetEffectState();
    c.spawn(0.0f);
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
  EXPECT_EQ(0.4, cloud->m_time);
  EXPECT_FLOAT_EQ(0.5f, cloud->m_centre.y);
  EXPECT_EQ(2.0f, cloud->m_size);
  EXPECT_EQ(0xA0F0F0F0u, cloud->m_color);
  EXPECT_EQ(0.015, cloud->m_interval);
  EXPECT_EQ(0.0f, cloud->m_startRadius);
}

}  // namespace
