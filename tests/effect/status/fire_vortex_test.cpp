// The fire vortex of the status family: its spawn table, the spiral track
// and the start of its flames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/status/fire_vortex.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace fire_vortex_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, FireVortexSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden("tests/effect/status/golden/fire_vortex.txt",
                              effect_test::spawn_table_t::Table({713, 714}, {6, 24, 60, 90}));
}

// The flames of all three streams start at 0.3 + 0.02 j s and live 0.8 s:
// the last ends at 1.48 s.
TEST_F(EffectDeviceTest, TheVortexFlamesStartTwoHundredthsApart) {
  SpawnFireVortex(D3DXVECTOR3(0, 0, 0), 2);
  std::multiset<long> starts;
  double last_end = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) {
    if (b->m_tracks[kTrackPosition].interpolator != TrackSpiralRise) continue;
    starts.insert(std::lround(-b->m_time * 100));
    last_end = std::max(last_end, b->m_duration - b->m_time);
  }
  ASSERT_EQ(60u, starts.size());
  for (long j = 0; j < 20; ++j) EXPECT_EQ(3u, starts.count(30 + 2 * j));
  EXPECT_NEAR(1.48, last_end, 1e-9);
}

// One and a half turns around the base at radius R while climbing to H,
// slowly at first (the square of the eased time).
TEST(FireVortexTrack, TheSpiralRiseClimbsOneAndAHalfTurns) {
  const float base[3] = {1, 2, 3};
  const float a[3] = {0, 2, 10};
  TrackUserWord user;
  user.curve = EaseLinear;
  float out[3];
  EXPECT_TRUE(TrackSpiralRise(out, base, 0, 1, user, a, nullptr));
  EXPECT_FLOAT_EQ(1, out[0]);
  EXPECT_FLOAT_EQ(2, out[1]);
  EXPECT_FLOAT_EQ(5, out[2]);
  TrackSpiralRise(out, base, 0.5, 1, user, a, nullptr);
  EXPECT_FLOAT_EQ(4.5f, out[1]);
  TrackSpiralRise(out, base, 1, 1, user, a, nullptr);
  EXPECT_FLOAT_EQ(12, out[1]);
  EXPECT_NEAR(1, out[2], 1e-5);  // a half turn past the start: cos 3 pi
  EXPECT_NEAR(1, out[0], 1e-5);
}

}  // namespace fire_vortex_test
