// The ice crystals of the status family: the cluster, the tower and the ring
// of clusters, and the shard thrown by the bomb.
#include <gtest/gtest.h>

#include <string>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect.h"
#include "effect/kit/effect_mesh.h"
#include "effect/status/ice_crystals.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace ice_crystals_test {

using effect_test::EffectDeviceTest;

void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

template <class T>
int EffectsOf() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<T*>(e) ? 1 : 0;
  return n;
}

int Trails() {
  int n = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) n += dynamic_cast<const CBBAfter*>(b) ? 1 : 0;
  return n;
}

TEST_F(EffectDeviceTest, IceCrystalSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden("tests/effect/status/golden/ice_crystals.txt",
                              effect_test::spawn_table_t::Table({48, 50, 414}));
}

// A shard spawns once on its first real frame and shatters at its end; one
// below 0.2 throws no sparkle trails, a larger one two per crystal.
TEST_F(EffectDeviceTest, ASmallShardShattersWithoutFragments) {
  for (float size : {0.15f, 1.0f}) {
    SCOPED_TRACE(size);
    effect_test::ResetEffectState();
    auto* shard = new efEffect::CCrushIce(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), size, true, 0.3);
    Step(0);
    Step(1.0 / 60);
    EXPECT_EQ(1u, shard->m_spawned);
    EXPECT_EQ(1, EffectsOf<CEffectModel>());
    for (int i = 0; i < 30; ++i) Step(1.0 / 60);
    EXPECT_EQ(0, EffectsOf<efEffect::CCrushIce>());
    EXPECT_EQ(0, EffectsOf<CEffectModel>());
    EXPECT_EQ(size < 0.2f ? 0 : 2, Trails());
  }
}

TEST_F(EffectDeviceTest, AClusterWithoutWindMakesNoStreaks) {
  EXPECT_EQ(0.8, SpawnIceCrystalCluster(D3DXVECTOR3(0, 0, 0), 0.5f, -1, 0, 1, 4, 0));
  EXPECT_EQ(9, EffectsOf<CEffectModel>());
  int streaks = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) streaks += dynamic_cast<const CPrimitive*>(b) ? 1 : 0;
  EXPECT_EQ(0, streaks);
}

}  // namespace ice_crystals_test
