// The thunder grids, the fatal hit and the blue barrage: their spawn table
// and the cases traced by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/emitters.h"
#include "effect/kit/lightning.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/blue_hit_barrage.h"
#include "effect/status/fatal_hit.h"
#include "effect/status/thunder_grid.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

template <class T>
int Count() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<T*>(e) ? 1 : 0;
  return n;
}

TEST_F(EffectDeviceTest, StatusSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table = effect_test::spawn_table_t::Table({35, 51, 52, 53, 54, 330, 394, 412, 413, 491, 564});
  test_support::expect_golden("tests/effect/status/golden/spawn_table.txt", table);
}

// A diamond of three keeps 13 of the 25 cells and adds a third bolt to each;
// the flash alpha follows the grid's size, the last column's beyond it; a
// size of 0 or less makes nothing.
TEST_F(EffectTest, GridCellsFollowTheSizeAndTheDiamond) {
  struct grid_case_t {
    int n;
    bool diamond;
    int cells;
    std::uint32_t alpha;
  } const cases[] = {{1, false, 1, 180}, {1, true, 1, 180}, {3, true, 13, 96},  {3, false, 25, 96},
                     {6, false, 121, 32}, {7, false, 169, 32}, {0, false, 0, 0}, {-2, true, 0, 0},
                     {1000, false, (2 * kThunderGridLargest - 1) * (2 * kThunderGridLargest - 1), 32}};
  for (const grid_case_t& c : cases) {
    SCOPED_TRACE(c.n);
    SCOPED_TRACE(c.diamond);
    effect_test::ResetEffectState();
    SpawnThunderGrid(D3DXVECTOR3(0, 0, 0), c.n, 1.6f, true, c.diamond, 0.5f, 5, false, 0);
    EXPECT_EQ(c.cells, Count<CThunderBall>());
    EXPECT_EQ(c.cells * (c.diamond ? 3 : 2), Count<CLightningVolt>());
    const std::vector<const CBillboard*> rings = effect_test::HeldPieces();
    ASSERT_EQ(static_cast<std::size_t>(c.cells), rings.size());
    for (const CBillboard* ring : rings) {
      EXPECT_EQ(c.alpha, ring->m_base.color >> 24);
      EXPECT_EQ(0x6464C8u, ring->m_base.color & 0xFFFFFF);
      // The flash grows with the square of the strength: 5 x 1.6^2.
      EXPECT_FLOAT_EQ(12.8f, ring->m_tracks[kTrackSize].a[0]);
    }
  }
}

// Orange grids take the "thunder_04" bolts; a centre-only grid puts its one
// ball in the middle cell; a delay holds every bolt, flash and ball.
TEST_F(EffectTest, AGridsDelayHoldsEveryPieceAndItsBallMayStayInTheMiddle) {
  SpawnThunderGrid(D3DXVECTOR3(0, 0, 0), 2, 1.0f, false, true, 1.0f, 2, true, 0.4);
  EXPECT_EQ(1, Count<CThunderBall>());
  for (CEffect* e : EffectTable.slots) {
    if (!e || dynamic_cast<CVertexMgr*>(e)) continue;
    EXPECT_EQ(-0.4, e->m_time);
    if (auto* ball = dynamic_cast<CThunderBall*>(e)) {
      EXPECT_EQ(D3DXVECTOR3(0, 0, 0), ball->m_centre);
    }
  }
  for (const CBillboard* ring : effect_test::HeldPieces()) {
    EXPECT_EQ(-0.4, ring->m_time);
    EXPECT_EQ(0xC86432u, ring->m_base.color & 0xFFFFFF);
  }
}

// The barrage: eight bursts 0.1 s apart whose streaks stay in the plane of
// the point (no z in their axis or travel), "ef026" at 95 and, for 564, a
// second sound.
TEST_F(EffectTest, TheBlueBarrageStreaksStayInTheVerticalPlane) {
  std::vector<std::string> sounds;
  static std::vector<std::string>* heard = nullptr;
  heard = &sounds;
  const SoundRequestObserver previous = SetSoundRequestObserver([](const char* name, std::int32_t level, double) {
    heard->push_back(std::string(name) + "@" + std::to_string(level));
  });
  const D3DXVECTOR3 at(1, 2, 3);
  SpawnBlueHitBarrage(at, true, 2.0f);
  SetSoundRequestObserver(previous);
  EXPECT_EQ((std::vector<std::string>{"ef026@95", "ef300@100"}), sounds);
  EXPECT_EQ(16, Count<efEffect::CConcentrate>());
  int streaks = 0;
  double latest = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) {
    const auto* p = dynamic_cast<const CPrimitive*>(b);
    if (!p) continue;
    ++streaks;
    EXPECT_EQ(0.0f, p->m_facing.z);
    EXPECT_EQ(at.z, p->m_tracks[kTrackPosition].a[2]);
    EXPECT_EQ(at.z, p->m_base.position[2]);
    latest = std::max(latest, -p->m_time);
  }
  EXPECT_EQ(8 * 16, streaks);
  EXPECT_GE(latest, 0.7);
  EXPECT_LT(latest, 0.74);
}

// The fatal hit's slashes come every 0.04 s and stop at three, even in one
// long frame; a main colour's alpha below 5 leaves its stars and strokes
// clear.
TEST_F(EffectTest, TheFatalHitSlashesThreeTimes) {
  SpawnFatalHit(D3DXVECTOR3(0, 0, 0), 0x04C83232, 1.0f, 0xC8C83232);
  auto* slashes = effect_test::LastEffectOf<efEffect::CFatalHit>();
  ASSERT_NE(nullptr, slashes);
  EXPECT_EQ(0u, slashes->m_color >> 24);
  static int strokes = 0;
  strokes = 0;
  const BillboardObserver previous = SetBillboardObserver([](const CBillboard&) { ++strokes; });
  EffectFrameTime = 0;
  UpdateEffects(0);
  EXPECT_EQ(0, strokes);
  EffectFrameTime = 1.0;
  UpdateEffects(1.0);
  SetBillboardObserver(previous);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CFatalHit>());
  EXPECT_EQ(6, strokes);
}

}  // namespace
