// The spawn functions that build mesh effects or play sounds: ring waves,
// element hits, the explosion set, the skill aura's rings and the wind column.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/effect_sound_list.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/status_particles.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

const D3DXVECTOR3 kRingAt(1, 2, 3);

// Gathers the table's effects of dynamic type T in slot order, which the tests rely on when they
// index the result. A free slot holds null, and dynamic_cast turns null into null, so it is
// skipped without a check of its own.
template <class T>
std::vector<T*> TableEffectsOf() {
  std::vector<T*> out;
  for (CEffect* e : EffectTable.slots)
    if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
  return out;
}

// The ring starts at scale 0 and its track leads x and z to 3 while y stays 0, which keeps the
// wave flat as it grows.
TEST_F(EffectDeviceTest, ARingWaveGrowsFlatFromItsInnerToItsOuterColour) {
  CEffectModel* ring = SpawnRingWave(kRingAt, 0x506464C8, 3.0f, 0x64C85032, 2.0f, 0.6);
  ASSERT_NE(nullptr, ring);
  EXPECT_EQ(5, ring->m_layer);
  EXPECT_EQ(D3DXVECTOR3(0, 0, 0), ring->m_scale);
  EXPECT_EQ(8.0f, ring->m_base.rect[2]);
  EXPECT_EQ(2.0f, ring->m_base.rect[3]);
  const BillboardTrack& scale = ring->m_tracks[kModelTrackScale];
  EXPECT_EQ(LerpVec3, scale.interpolator);
  EXPECT_EQ(EaseSqrt, scale.user.curve);
  EXPECT_EQ(3.0f, scale.a[0]);
  EXPECT_EQ(0.0f, scale.a[1]);
  EXPECT_EQ(3.0f, scale.a[2]);
  EXPECT_EQ(0.7f, ring->m_tracks[kModelTrackAlpha].b[0]);
  // This has to stop the test on a mismatch, because ReadVertices below writes into a buffer sized
  // for exactly 66 vertices.
  ASSERT_EQ(66u, ring->m_model.VertexCount());
  std::vector<EffectMeshVertex> v(66);
  ASSERT_TRUE(ring->m_model.ReadVertices(v.data()));
  EXPECT_EQ(0x506464C8u, v[0].color) << "the inner edge (radius 0.5)";
  EXPECT_FLOAT_EQ(0.5f, std::hypot(v[0].x, v[0].z));
  EXPECT_EQ(0x64C85032u, v[65].color) << "the outer edge";
  EXPECT_EQ(1, ring->m_depthTest);
  EXPECT_EQ(0, ring->m_faceCamera);

  // The variant without depth test also turns to the camera, where the plain wave lies flat in the
  // world; the two flags change together.
  CEffectModel* facing = SpawnRingWaveNoDepth(kRingAt, 0x506464C8, 3.0f, 0x64C85032, 2.0f, 0.6);
  ASSERT_NE(nullptr, facing);
  EXPECT_EQ(0, facing->m_depthTest);
  EXPECT_EQ(1, facing->m_faceCamera);
}

// Without the device fixture the mesh cannot be built. The spawn function must then return null
// and leave nothing in the effect table, so its callers have to accept null.
TEST_F(EffectTest, ARingWaveWhoseMeshCannotBeBuiltIsDropped) {
  EXPECT_EQ(nullptr, SpawnRingWave(kRingAt, 0x506464C8, 3.0f, 0x64C85032, 2.0f, 0.6));
  EXPECT_FALSE(AnyEffectAlive());
}

TEST_F(EffectTest, AnElementHitsSoundFollowsItsSize) {
  struct Case {
    float size;
    const char* played;
    const char* not_played;
  };
  // The limit belongs to the smaller sound: 3.0 still plays sb002, and 3.01 is the first tested
  // size to play sb000.
  for (const Case& c : {Case{3.0f, "sb002", "sb000"}, Case{3.01f, "sb000", "sb002"}}) {
    SCOPED_TRACE(c.size);
    // Clears the pieces and the recent sounds; otherwise sb002 from the first case would still
    // count as played in the second.
    effect_test::ResetEffectState();
    SpawnElementHit(kRingAt, 0xC8C85032, c.size, 0x00C85032, 0x00C83232);
    EXPECT_EQ(19, CountPieces()) << "16 glows and a flash of three";
    EXPECT_TRUE(IsRecentSound(c.played));
    EXPECT_FALSE(IsRecentSound(c.not_played));
  }
}

TEST_F(EffectTest, AnElementHitByIndexTakesTheElementsColours) {
  EffectRequest request;
  request.position = kRingAt;
  request.scale = 2.0f;
  // The element arrives as a float and is cut to an integer, so 5.9 must mean element 5 and not 6.
  request.param1.f = 5.9f;
  SpawnElementHitByIndex(request);
  ASSERT_EQ(19, CountPieces());
  const auto& slots = GetVertexMgr(5)->m_billboards.slots;
  // The 16 glows fill slots 0 to 15 and the flash begins at 16. Element 5 tells the two colour
  // tables apart: the glow is 0xC8643296, while the flash is the RGB entry 0x00C86496 with alpha
  // 0xC8, giving 0xC8C86496.
  EXPECT_EQ(ElementColorARGB(5), slots[0]->m_base.color);
  EXPECT_EQ(WithAlpha(ElementColorRGB(5), 0xC8), slots[16]->m_base.color);
}

// Ring scale and smoke size are plain multiples of the size, but the flame values are not: going
// from size 10 to size 2 takes the duration from 0.8 to 0.2 and the flame from 6.5 to 3.8. That is
// why the table spells those two out.
TEST_F(EffectDeviceTest, TheExplosionSetFollowsItsSize) {
  struct Case {
    float size;
    double duration;
    float flame;
  };
  for (const Case& c : {Case{10, 0.8, 6.5f}, Case{2, 0.2, 3.8f}}) {
    SCOPED_TRACE(c.size);
    effect_test::ResetEffectState();
    SpawnExplosion(kRingAt, 0xC8C86432, c.size);
    const auto rings = TableEffectsOf<CEffectModel>();
    ASSERT_EQ(2u, rings.size());
    // The second ring follows the first 0.07 s later, held back by a negative clock.
    EXPECT_DOUBLE_EQ(-0.07, rings[1]->m_time);
    EXPECT_FLOAT_EQ(2.4f * c.size, rings[0]->m_tracks[kModelTrackScale].a[0]);
    const auto smokes = TableEffectsOf<efEffect::CSmoke>();
    ASSERT_EQ(2u, smokes.size());
    // The smoke's clock starts ahead at 0.2 s, the opposite of a delay, so it enters partway
    // through its life.
    EXPECT_DOUBLE_EQ(0.2, smokes[0]->m_time);
    EXPECT_FLOAT_EQ(1.2f * c.size, smokes[0]->m_size);
    const auto flames = TableEffectsOf<efEffect::CExplode>();
    ASSERT_EQ(1u, flames.size());
    EXPECT_FLOAT_EQ(static_cast<float>(c.duration), static_cast<float>(flames[0]->m_duration));
    EXPECT_FLOAT_EQ(c.flame, flames[0]->m_flameSize);
    EXPECT_FLOAT_EQ(c.size, flames[0]->m_endRadius);
    EXPECT_TRUE(IsRecentSound("ef060"));
    EXPECT_TRUE(IsRecentSound("ef061"));
  }
}

TEST_F(EffectDeviceTest, TheSkillAurasRingIsClearAtItsUpperEdge) {
  new efEffect::CSkill(kRingAt, 0xC8C86432, 2.0f, 1.5f, 1.0);
  // The first update counts as step 0 whatever it is given; the 0.125 s after it is long enough
  // for one ring and too short for a second.
  UpdateEffects(0);
  UpdateEffects(0.125);
  const auto rings = TableEffectsOf<CEffectModel>();
  ASSERT_EQ(1u, rings.size());
  CEffectModel& ring = *rings[0];
  // Both edges keep the aura's RGB. The upper one has alpha 0 and the lower one 0x64, half of the
  // aura's 0xC8.
  EXPECT_EQ(0x00C86432u, ring.m_base.color1);
  EXPECT_EQ(0x64C86432u, ring.m_base.color2);
  EXPECT_EQ(D3DXVECTOR3(1.4f, 1.5f, 1.4f), ring.m_scale);
  EXPECT_EQ(EaseSquare, ring.m_tracks[kModelTrackAlpha].user.curve);
  // The track turns the ring 0.15707964 radians, 9 degrees, on from whatever angle it started at,
  // so the expectation is built on the ring's own base rotation.
  EXPECT_FLOAT_EQ(ring.m_base.rotation + 0.15707964f, ring.m_tracks[kModelTrackRotation].a[0]);
  UpdateEffects(0.0625);  // the ring's first update (step 0)
  UpdateEffects(0.0625);  // its alpha track has faded in: row 0 clear, row 1 not
  std::vector<EffectMeshVertex> v(ring.m_model.VertexCount());
  ASSERT_EQ(26u, v.size());
  ASSERT_TRUE(ring.m_model.ReadVertices(v.data()));
  // The top byte of a vertex colour is its alpha. The first and the last vertex stand for the two
  // edges of the cylinder.
  EXPECT_EQ(0u, v[0].color >> 24);
  EXPECT_GT(v[25].color >> 24, 0u);
}

TEST_F(EffectTest, AWindColumnIsASpindleOf120SwirlsWithDelayedSounds) {
  SpawnWindColumn(kRingAt, 3.0f, 6.0f, 0.25);
  ASSERT_EQ(120, CountPieces());
  const auto& slots = GetVertexMgr(5)->m_billboards.slots;
  // Swirls are laid from both ends inward: slot 1 is already at the top, 6 above the base, and
  // slot 60 is in the middle. Size and orbit radius both shrink to 0 at the ends, which makes the
  // spindle shape.
  for (int i : {0, 1}) {
    EXPECT_EQ(0.0f, slots[i]->m_base.size[0]);
    EXPECT_EQ(0.0f, slots[i]->m_tracks[kTrackPosition].a[2]) << "no orbit radius at the ends";
  }
  EXPECT_EQ(kRingAt + D3DXVECTOR3(0, 6, 0), D3DXVECTOR3(slots[1]->m_base.position));
  // The widest orbit is a fifth of the 3.0 passed in.
  EXPECT_FLOAT_EQ(0.6f, slots[60]->m_tracks[kTrackPosition].a[2]) << "widest at mid-height";
  for (const CBillboard* b : slots) EXPECT_DOUBLE_EQ(-0.25, b->m_time);
  // The sounds wait in the effect table as effects of their own, so they can be counted before
  // they are heard.
  EXPECT_EQ(3u, TableEffectsOf<CSoundEffect>().size());
}

}  // namespace
