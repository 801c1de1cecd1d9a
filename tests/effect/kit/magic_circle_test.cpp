#include "effect/kit/magic_circle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/kit/rotate_hit.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/golden.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;
using effect_test::HeldPieces;

const D3DXVECTOR3 kCircleAt(1, 0, -2);

TEST_F(EffectDeviceTest, AMagicCircleBurstSpawnsItsPillarRingsAndSparks) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  effect_test::SeedSpawnEngine();
  EXPECT_TRUE(SpawnMagicCircleBurst(kCircleAt, true, 2.0f, 4.0f, 0.3, -0.05));
  const std::string out = effect_test::DumpPieces() + effect_test::DumpEngine();
  effect_test::ResetEffectState();
  test_support::expect_golden("tests/effect/kit/golden/magic_circle_pieces.txt", out);
}

// Every piece carries the depth flag and the start time; the sparks live
// 0.8 to 1.2 s whatever the life, so a short burst leaves them falling.
TEST_F(EffectTest, BurstPiecesShareTheStartTimeAndTheSparksOutliveAShortLife) {
  SpawnMagicCircleBurst(kCircleAt, false, 1, 2, 0.1, 0.04);
  ASSERT_EQ(11, CountPieces());
  int sparks = 0;
  for (const CBillboard* b : HeldPieces()) {
    EXPECT_EQ(0, b->m_depthTest);
    EXPECT_EQ(0.04, b->m_time);
    EXPECT_EQ(5, b->m_layer);
    if (dynamic_cast<const CPrimitive*>(b) || b->m_base.offset[1] == 1) continue;
    ++sparks;
    EXPECT_GE(b->m_duration, 0.8);
    EXPECT_LT(b->m_duration, 1.2);
    const std::uint32_t alpha = b->m_base.color >> 24;
    EXPECT_GE(alpha, 140u);
    EXPECT_LE(alpha, 254u);
  }
  EXPECT_EQ(8, sparks);
  for (int frame = 0; frame < 12; ++frame) UpdateEffects(1.0 / 60);
  EXPECT_EQ(8, CountPieces());  // pillar and rings are gone at 0.2 s, the sparks fall on
}

// With spread 0 the pillar never rises and the sparks keep to the vertical
// line through the centre.
TEST_F(EffectTest, ABurstWithoutSpreadStaysOnItsCentre) {
  SpawnMagicCircleBurst(kCircleAt, true, 1, 0, 0.3, 0);
  for (int frame = 0; frame < 12; ++frame) UpdateEffects(1.0 / 60);
  for (const CBillboard* b : HeldPieces()) {
    if (dynamic_cast<const CPrimitive*>(b)) continue;
    EXPECT_EQ(kCircleAt.x, b->m_cur.position[0]);
    EXPECT_EQ(kCircleAt.z, b->m_cur.position[2]);
    if (b->m_base.offset[1] == 1) {
      EXPECT_EQ(0.0f, b->m_cur.size[1]);
    }
  }
}

// A diamond of k rings holds 2k(k-1)+1 bursts; each row starts 0.02 s
// after the one nearer negative z, all `delay` late.
TEST_F(EffectTest, DiamondsCountTheirBurstsAndRippleByRow) {
  struct diamond_case_t {
    int rings, bursts;
  } const cases[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 13}, {4, 25}};
  for (const diamond_case_t& c : cases) {
    SCOPED_TRACE(c.rings);
    effect_test::ResetEffectState();
    SpawnMagicCircleDiamond(kCircleAt, c.rings, 10, 0.2);
    EXPECT_EQ(11 * c.bursts, CountPieces());
    for (const CBillboard* b : HeldPieces()) {
      if (dynamic_cast<const CPrimitive*>(b) || b->m_base.offset[1] != 1) continue;
      const double row = (b->m_base.position[2] - kCircleAt.z) / 5;
      EXPECT_NEAR(-(0.02 * row + 0.2), b->m_time, 1e-9);
    }
  }
}

TEST_F(EffectTest, TheStrikeAndTheFieldAddTheirRotatingHit) {
  SpawnMagicCircleStrike(kCircleAt, 10);
  EXPECT_EQ(13 * 11, CountPieces());
  SpawnRotateHitField(kCircleAt);
  EXPECT_EQ(29 * 11, CountPieces());
  std::map<float, int> sizes;
  for (const CEffect* e : EffectTable.slots)
    if (const auto* hit = dynamic_cast<const efEffect::CRotateHit*>(e)) ++sizes[hit->m_size];
  EXPECT_EQ((std::map<float, int>{{12.0f, 2}}), sizes);
}

}  // namespace
