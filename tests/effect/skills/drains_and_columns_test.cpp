// Drain orbs, ring columns and bubbles: their spawn table, an orb that has
// nowhere to fly, the reppa's drain back to the thrower, the top of a ring
// column and the wobble of a bubble.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/kit/drain_orbs.h"
#include "effect/kit/lightning.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/ring_columns.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace drains_and_columns_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, DrainsColumnsAndBubblesSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden(
      "tests/effect/skills/golden/drains_and_columns.txt",
      effect_test::spawn_table_t::Table({72, 81, 82, 155, 311, 315, 399, 565, 234, 235, 236, 284, 287}));
}

// An orb whose source is its goal arrives in its first update (with its
// ribbon) and ends; the head then fades over 0.3 s.
TEST_F(EffectDeviceTest, AnOrbAtItsGoalArrivesInItsFirstUpdate) {
  const D3DXVECTOR3 p(1, 2, 3);
  auto* orb = new efEffect::CDrain(p, p, 0.3f, 1.0, 0xC82828B4, 0x78283CFF, 0xA05050B4);
  UpdateEffects(0);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CDrain>());
  (void)orb;
  auto* ribbon = effect_test::LastEffectOf<CEffectBeam>();
  ASSERT_NE(nullptr, ribbon);
  ASSERT_EQ(1u, ribbon->m_billboards.size());
  EXPECT_NEAR(0.3, ribbon->m_billboards.front()->m_duration, 1e-9);
}

// 399 sends three magenta orbs of size 0.3 from the target back into the
// position, the first after the reppa's travel time param1.
TEST_F(EffectDeviceTest, TheReppaDrainFliesBackAfterItsTravel) {
  EffectRequest r;
  r.id = 399;
  r.position = D3DXVECTOR3(0, 0, 0);
  r.target = D3DXVECTOR3(5, 0, 0);
  r.scale = 4;
  r.param1.f = 0.5f;
  InitEffectSystem();
  CreateEffectById(r);
  std::vector<double> starts;
  for (CEffect* e : EffectTable.slots) {
    auto* orb = dynamic_cast<efEffect::CDrain*>(e);
    if (!orb) continue;
    EXPECT_FLOAT_EQ(0.3f, orb->m_size);
    EXPECT_FLOAT_EQ(5, orb->m_position.x);
    EXPECT_FLOAT_EQ(0, orb->m_goal.x);
    EXPECT_EQ(0xC8B428B4u, orb->m_beamColor);
    starts.push_back(-orb->m_time);
  }
  std::sort(starts.begin(), starts.end());
  ASSERT_EQ(3u, starts.size());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(0.5 + 0.1 * i, starts[i], 1e-9);
}

// The ten rings climb to 8.1 above the position, the last 0.54 s late.
TEST_F(EffectDeviceTest, TheRingColumnsTopRingStandsAtEightPointOne) {
  SpawnRingColumn(D3DXVECTOR3(0, 1, 0), "s_ring0", 2, 9);
  float top = 0;
  double latest = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) {
    top = std::max(top, b->m_base.position[1]);
    latest = std::max(latest, -b->m_time);
  }
  EXPECT_EQ(10, effect_test::CountPieces());
  EXPECT_FLOAT_EQ(9.1f, top);
  EXPECT_NEAR(0.54, latest, 1e-9);
}

// The bubble swings out and is back on the line 4 S up at the end.
TEST(WobbleTrack, TheBubbleSwingsAndEndsOnTheLine) {
  const float base[3] = {0, 0, 0};
  const float a[3] = {0, 8, 0};
  const float b[3] = {1, 0, 0};
  TrackUserWord user;
  user.curve = EaseLinear;
  float out[3];
  TrackWobbleTo(out, base, 1, 1, user, a, b);
  EXPECT_NEAR(0, out[0], 1e-5);
  EXPECT_FLOAT_EQ(8, out[1]);
  TrackWobbleTo(out, base, 1.0 / 6, 1, user, a, b);
  EXPECT_NEAR((0.2 + 0.8 / 6), out[0], 1e-5);
}

}  // namespace drains_and_columns_test
