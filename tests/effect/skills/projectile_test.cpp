// The projectiles: their spawn table, the burst of a flight of no time and
// the glow's sparkles.
#include <gtest/gtest.h>

#include "effect/effect.h"
#include "effect/skills/projectile.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace projectile_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, ProjectilesSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden("tests/effect/skills/golden/projectiles.txt",
                              effect_test::spawn_table_t::Table({19, 68, 73}, {6, 24, 60, 190}));
}

// Kind 2 with a flight of 0 bursts in its first update; the others rest at
// the end 0.2 s and end.
TEST_F(EffectDeviceTest, AFlightOfNoTimeArrivesAtOnce) {
  const D3DXVECTOR3 a(0, 0, 0), b(4, 0, 0);
  new efEffect::CProjectile(2, a, (a + b) * 0.5f, b, 1, 0);
  UpdateEffects(0);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CProjectile>());
  EXPECT_GT(effect_test::CountPieces(), 0);

  effect_test::ResetEffectState();
  new efEffect::CProjectile(0, a, (a + b) * 0.5f, b, 1, 0);
  int frames = 0;
  while (effect_test::LastEffectOf<efEffect::CProjectile>() && frames < 100) {
    EffectFrameTime = 0.05;
    UpdateEffects(0.05);
    ++frames;
  }
  EXPECT_EQ(5, frames);
}

// The glowing projectile sheds a glow and two sparkles every 0.02 s.
TEST_F(EffectDeviceTest, TheGlowArrowShedsThreePiecesEveryFiftieth) {
  SpawnGlowArrow(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 0, 0), 1, 1);
  EffectFrameTime = 0;
  UpdateEffects(0);
  EffectFrameTime = 0.1;
  UpdateEffects(0.1);
  EXPECT_EQ(3, effect_test::CountPieces());
}

}  // namespace projectile_test
