/*
 * Checks the rotating hit, which puts two ring models in the effect table when it is made and then
 * emits slashes as its time passes. Rings are found by scanning the table, and slashes are counted
 * by the change in the number of pieces. The last test looks at how a single wind slash is
 * oriented.
 */
#include "effect/kit/rotate_hit.h"

#include <gtest/gtest.h>

#include "effect/billboard.h"
#include "effect/kit/effect_mesh.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;
using efEffect::CRotateHit;

const D3DXVECTOR3 kRotateAt(1, 0, -2);

// The result follows slot order, which the tests rely on when they compare ring 0 with ring 1. An
// empty slot is skipped, since dynamic_cast of null gives null.
std::vector<const CEffectModel*> Rings() {
  std::vector<const CEffectModel*> out;
  for (const CEffect* e : EffectTable.slots)
    if (const auto* m = dynamic_cast<const CEffectModel*>(e)) out.push_back(m);
  return out;
}

TEST_F(EffectDeviceTest, RotatingHitEmitsOneSlashPerMultipleCrossed) {
  auto* hit = new CRotateHit(kRotateAt, 2.0f, 0xC86464C8, 0.3);
  const auto rings = Rings();
  ASSERT_EQ(2u, rings.size());
  // The band widens from nothing to 1.4 S, keeping its height.
  EXPECT_FLOAT_EQ(0.0f, rings[0]->m_base.scale[0]);
  // S is 2 here, so the target scale is 1.4 x 2 = 2.8.
  EXPECT_FLOAT_EQ(2.8f, rings[0]->m_tracks[kModelTrackScale].a[0]);
  EXPECT_EQ(0xFFu, rings[0]->m_base.color1 >> 24);
  EXPECT_EQ(50u, rings[0]->m_base.color2 >> 24);
  // The two rings turn by the same amount in opposite directions.
  EXPECT_FLOAT_EQ(-rings[0]->m_tracks[kModelTrackRotation].a[0], rings[1]->m_tracks[kModelTrackRotation].a[0]);

  struct step_t {
    double dt;
    int slashes;
    bool goes_on;
  } const steps[] = {{0, 0, true}, {0.01, 0, true}, {0.07, 3, true}, {0.005, 0, true}, {0.3, 12, false}};
  // The counts fit marks 0.025 s apart. Time 0.08 has passed three, 0.085 no new one, and 0.385
  // makes fifteen in all, hence 12 in the last step. That step emits for its whole length,
  // although the hit ends at 0.3 s.
  for (const step_t& s : steps) {
    SCOPED_TRACE(s.dt);
    const int before = CountPieces();
    // Update does not advance m_time itself, so the test does it first and passes the same step.
    hit->m_time += s.dt;
    EXPECT_EQ(s.goes_on, hit->Update(s.dt));
    EXPECT_EQ(s.slashes, CountPieces() - before);
  }
  delete hit;
}

TEST_F(EffectDeviceTest, ARotatingHitWithoutEmissionTimeEndsAtOnceButItsRingsPlay) {
  EffectFrameTime = 0.1;
  // The constructor enters the hit in the effect table, so no pointer needs to be kept.
  new CRotateHit(kRotateAt, 15.0f, 0xC8C83232, 0);
  UpdateEffects(0.1);
  EXPECT_EQ(0, CountPieces());
  const auto rings = Rings();
  ASSERT_EQ(2u, rings.size());
  EXPECT_FLOAT_EQ(21.0f, rings[0]->m_tracks[kModelTrackScale].a[0]);  // radius up to 25.2 at the rim
  for (const CEffect* e : EffectTable.slots) EXPECT_EQ(nullptr, dynamic_cast<const CRotateHit*>(e));
}

TEST_F(EffectTest, WindSlashLiesOnItsFacingOrFlat) {
  const D3DXVECTOR3 side(1, 0, 0);
  CPrimitive* upright = SpawnWindSlash(kRotateAt, 1, 3, 0.5f, 0x80FFFFFF, &side, 0.4);
  CPrimitive* flat = SpawnWindSlash(kRotateAt, 1, 3, 0.5f, 0x80FFFFFF, nullptr, 0.4);
  ASSERT_NE(nullptr, upright);
  ASSERT_NE(nullptr, flat);
  // A given facing selects axis mode 1 and is taken over as it is; a null one selects mode 0 with
  // the facing straight up.
  EXPECT_EQ(1, upright->m_axisMode);
  EXPECT_EQ(side, upright->m_facing);
  EXPECT_EQ(0, flat->m_axisMode);
  EXPECT_EQ(D3DXVECTOR3(0, 1, 0), flat->m_facing);
  EXPECT_EQ(1, flat->m_depthTest);
}

}  // namespace
