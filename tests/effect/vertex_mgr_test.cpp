/*
 * Checks how billboards are queued, updated, batched and drawn. Most tests put pieces into a
 * layer's batcher with AddBillboard, step time with UpdateEffects, then read a piece's m_cur or
 * count the calls a draw of that layer makes. The first update after a piece is added runs at time
 * 0 whatever step is passed, so the times expected here lag one update behind the steps. A batcher
 * ends with its last piece, so a null GetVertexMgr is how several tests see that a piece has
 * ended.
 */
#include "effect/vertex_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/billboard_pool.h"
#include "effect/live_count.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"

#include "host/base/sanitizers.h"

#ifdef SOLMARCH_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

// Makes a piece that shows its whole texture. The caller owns it until AddBillboard takes it; one
// that is not added has to be deleted by the test.
CBillboard* NewBillboard(double duration, int layer, std::uint32_t color = 0xFF808080, float x = 0) {
  const float rect[4] = {0, 0, 1, 1};
  return new CBillboard(duration, BillboardDesc(0, D3DXVECTOR3(x, 0, 0.5f), 0.1f, 0.1f, color, rect), layer);
}

// The counter is a running total, so the calls of one draw are the difference around it. The draw
// is a real one: it can also give a late piece its first update.
std::uint64_t DrawCallsOf(int layer) {
  const std::uint64_t before = CVertexMgr::DrawCallCount();
  DrawEffectLayer(layer, 1);
  return CVertexMgr::DrawCallCount() - before;
}

// One texture would allow one call, but 300 quads are more than a single batch holds, so the run
// is split in two.
TEST_F(EffectDeviceTest, ThreeHundredBillboardsOfOneTextureTakeTwoCalls) {
  for (int i = 0; i < 300; ++i) AddBillboard(NewBillboard(1, 5));
  UpdateEffects(0.016);
  EXPECT_EQ(2u, DrawCallsOf(5));
}

// The textures go a, b, a, b in the order of adding. Four calls, not two, show that pieces are
// drawn in that order and not sorted by texture; only neighbours with the same texture share a
// call.
TEST_F(EffectDeviceTest, AlternatingTexturesTakeOneCallEach) {
  D3DTexture* a = nullptr;
  D3DTexture* b = nullptr;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&a, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&b, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  for (int i = 0; i < 4; ++i) {
    D3DTexture* t = i % 2 ? b : a;
    // One reference is taken for each billboard, which leaves the test's own from CreateNew for
    // the Release at the end.
    t->AddRef();
    AddBillboard(NewBillboard(1, 2))->SetTexture(t);
  }
  UpdateEffects(0.016);
  EXPECT_EQ(4u, DrawCallsOf(2));
  // The billboards go first, while the test still holds both textures.
  DestroyAllEffects();
  a->Release();
  b->Release();
}

TEST_F(EffectDeviceTest, APieceWithoutAFinitePositionSizeTurnOrAnchorIsNotDrawn) {
  CBillboard* nan = AddBillboard(NewBillboard(1, 5));
  nan->m_cur.position[0] = std::numeric_limits<float>::quiet_NaN();
  // The bad value is written straight into m_cur, so the track gets TrackHold to keep the update
  // from replacing it before the draw.
  nan->m_tracks[kTrackPosition].interpolator = TrackHold;
  CBillboard* huge = AddBillboard(NewBillboard(1, 5));
  huge->m_cur.size[1] = std::numeric_limits<float>::infinity();
  huge->m_tracks[kTrackSize].interpolator = TrackHold;
  // A NaN turn or anchor spreads to every corner just the same.
  CBillboard* turned = AddBillboard(NewBillboard(1, 5));
  turned->m_cur.rotation = std::numeric_limits<float>::quiet_NaN();
  turned->m_tracks[kTrackRotation].interpolator = TrackHold;
  CBillboard* anchored = AddBillboard(NewBillboard(1, 5));
  anchored->m_cur.offset[0] = std::numeric_limits<float>::infinity();
  anchored->m_tracks[kTrackOffset].interpolator = TrackHold;
  UpdateEffects(0.016);
  EXPECT_EQ(0u, DrawCallsOf(5));
  // The four bad pieces are still queued. One good piece beside them brings the count to 1, so the
  // 0 above came from skipping them and not from a layer that could not draw.
  AddBillboard(NewBillboard(1, 5));
  UpdateEffects(0.016);
  EXPECT_EQ(1u, DrawCallsOf(5));
}

// A billboard's storage is taken lowest place first: one that ended leaves
// its place to the next, which starts from its own values beside a neighbour
// left as it was; with the last billboard gone no storage is kept.
TEST_F(EffectTest, AnEndedBillboardsPlaceServesTheNextAndNoneIsKeptAfterTheLast) {
  CBillboard* ended = AddBillboard(NewBillboard(0.1, 5, 0xFF102030));
  CBillboard* stays = AddBillboard(NewBillboard(1, 5, 0xFF405060, 1.0f));
  // Only the address is kept, for comparison once the billboard itself is gone.
  const void* place = ended;
  UpdateEffects(0.0);
  // The update before ran at 0 s; this one takes the first piece to 0.2 s, past its 0.1 s, while
  // its neighbour has 1 s to live.
  UpdateEffects(0.2);
  ASSERT_EQ(nullptr, GetVertexMgr(5)->m_billboards.slots[0]);
#ifdef SOLMARCH_ASAN
  // Under the sanitizer a read of the ended billboard is still an error.
  EXPECT_TRUE(__asan_address_is_poisoned(place));
#endif
  CBillboard* next = AddBillboard(NewBillboard(1, 5, 0xFF708090, 2.0f));
  EXPECT_EQ(place, static_cast<const void*>(next));
  EXPECT_EQ(0, next->m_slotIndex);
  // The new piece needs its own update at time 0, so the 0.1 after it gives an age of exactly 0.1.
  // An age carried over from the place's former holder would show here.
  UpdateEffects(0.0);
  UpdateEffects(0.1);
  EXPECT_EQ(0xFF708090u, next->m_cur.color);
  EXPECT_EQ(2.0f, next->m_cur.position[0]);
  EXPECT_DOUBLE_EQ(0.1, next->m_time);
  EXPECT_EQ(0xFF405060u, stays->m_cur.color);
  EXPECT_EQ(1.0f, stays->m_cur.position[0]);
  // Storage is in use at this point, which gives the 0 after DestroyAllEffects its meaning.
  EXPECT_NE(0u, billboard_pool::ChunkCount());
  DestroyAllEffects();
  EXPECT_EQ(0, LiveCount<CBillboard>::count);
  EXPECT_EQ(0u, billboard_pool::ChunkCount());
}

TEST_F(EffectTest, FadeInOutAlphaAndTheEndAtTheDuration) {
  CBillboard* b = AddBillboard(NewBillboard(1, 5, 0xC8102030));
  BillboardTrack& alpha = b->m_tracks[kTrackAlpha];
  alpha.interpolator = FadeInOut;
  alpha.user.curve = EaseLinear;
  // The fade in ends at 0.25 of the life and the fade out starts at 0.75. The base alpha is 0xC8 =
  // 200, so 0.125 s, half way up, gives 100, and 0.875 s, half way down, gives 100 again.
  alpha.a[0] = 0.25f;
  alpha.b[0] = 0.75f;
  CVertexMgr* mgr = GetVertexMgr(5);
  ASSERT_NE(nullptr, mgr);
  std::vector<std::uint32_t> alphas;
  for (int frame = 0; frame < 12 && GetVertexMgr(5); ++frame) {
    UpdateEffects(0.125);
    // The batcher is looked up again after the update because b is gone once it has ended; reading
    // b then would touch a deleted piece.
    if (GetVertexMgr(5)) alphas.push_back(b->m_cur.color >> 24);
  }
  // Frame 0 is the first update (step 0); the batcher ends with the update at 1 s.
  const std::vector<std::uint32_t> expected = {0, 100, 200, 200, 200, 200, 200, 100};
  ASSERT_EQ(expected.size(), alphas.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(expected[i], alphas[i], 1) << i;
  EXPECT_EQ(nullptr, GetVertexMgr(5));
  EXPECT_FALSE(AnyEffectAlive());
}

// An update passes over the tracks never handed out for writing; one set on
// a billboard that has already run its updates runs from then on.
TEST_F(EffectTest, ATrackSetOnALiveBillboardRunsAndOnlyTracksHandedOutAreNoted) {
  CBillboard* b = AddBillboard(NewBillboard(10, 5));
  // Reading through a const reference does not count as handing a track out, so Used() stays 0.
  // The same index on the non-const billboard would set the track's bit.
  const CBillboard& read = *b;
  EXPECT_EQ(nullptr, read.m_tracks[kTrackSize].interpolator);
  EXPECT_EQ(0u, b->m_tracks.Used());
  UpdateEffects(0.25);
  UpdateEffects(0.25);
  EXPECT_EQ(0.0f, b->m_cur.position[0]);

  BillboardTrack& position = b->m_tracks[kTrackPosition];
  position.interpolator = VelocityVec3;
  position.user.curve = EaseLinear;
  // The position follows the piece's age, not the time since the track was set: the next update is
  // at 0.5 s, and 2 x 0.5 = 1.0 although the track has existed for only one step.
  position.a[0] = 2;
  EXPECT_EQ(1u << kTrackPosition, b->m_tracks.Used());
  UpdateEffects(0.25);
  EXPECT_FLOAT_EQ(1.0f, b->m_cur.position[0]);  // at 2 units a second, 0.5 s in

  b->m_tracks[kTrackAlpha];  // handed out, still without an interpolator
  UpdateEffects(0.25);
  EXPECT_FLOAT_EQ(1.5f, b->m_cur.position[0]);
  EXPECT_EQ(0xFFu, b->m_cur.color >> 24);
  EXPECT_EQ((1u << kTrackPosition) | (1u << kTrackAlpha), b->m_tracks.Used());
}

// A billboard copied as a plain one, as an afterimage copies its owner.
struct copyable_billboard_t : CBillboard {
  using CBillboard::CBillboard;
  // Gives the tests a way to call CopyAsPlain; the result is a piece of its own, to be passed to
  // AddBillboard.
  CBillboard* Copy() const { return CopyAsPlain(); }
};

// Every track written, in either order: a piece keeps only four in place
// and the rest apart, yet every track runs in track order (the alpha track
// writes over the colour's alpha whichever was handed out first), the
// references handed out stay good while later tracks are taken, and a copy
// carries the tracks kept apart too.
TEST_F(EffectTest, SevenTracksRunInTrackOrderWhateverOrderTheyAreWrittenInAndACopyKeepsThemAll) {
  // Takes all the references first, in the order asked for, and fills them in only afterwards. A
  // track that moved when a later one was handed out would leave a stale pointer here, which the
  // address check catches.
  const auto write_all = [](CBillboard& b, bool backwards) {
    BillboardTrack* handed[kTrackCount];
    for (int i = 0; i < kTrackCount; ++i) {
      const int track = backwards ? kTrackCount - 1 - i : i;
      handed[track] = &b.m_tracks[track];
    }
    for (int track = 0; track < kTrackCount; ++track) {
      BillboardTrack& t = *handed[track];
      EXPECT_EQ(&t, &b.m_tracks[track]) << track;
      t.interpolator = track == kTrackPosition   ? VelocityVec3
                       : track == kTrackRotation ? VelocityFloat
                       : track == kTrackAlpha    ? LerpFloat
                       : track == kTrackColor || track == kTrackRect ? LerpFloat4
                                                                     : LerpVec2;
      t.user.curve = EaseLinear;
      // Each track gets its own a[0], 0.25 times its index, so a mixed-up or lost track shows when
      // the values are read back below.
      for (int i = 0; i < 4; ++i) t.a[i] = 0.25f * static_cast<float>(track + i);
    }
    EXPECT_EQ((1u << kTrackCount) - 1, b.m_tracks.Used());
  };
  auto* forwards = new copyable_billboard_t(1, BillboardDesc(0, D3DXVECTOR3(0, 0, 0), 1, 1, 0x80FFFFFF, nullptr), 5);
  auto* backwards = new copyable_billboard_t(1, BillboardDesc(0, D3DXVECTOR3(0, 0, 0), 1, 1, 0x80FFFFFF, nullptr), 5);
  write_all(*forwards, false);
  write_all(*backwards, true);
  CBillboard* copy = AddBillboard(backwards->Copy());
  AddBillboard(forwards);
  AddBillboard(backwards);
  for (int frame = 0; frame < 3; ++frame) UpdateEffects(0.25);  // the first runs at 0 s
  for (const CBillboard* b : {static_cast<CBillboard*>(backwards), copy}) {
    // Compares the whole current state byte by byte: the order of writing must make no difference
    // at all, and the copy must match too.
    EXPECT_EQ(0, std::memcmp(&forwards->m_cur, &b->m_cur, sizeof(BillboardDesc)));
    int track = 0;
    for (const BillboardTrack& t : b->m_tracks) EXPECT_EQ(0.25f * static_cast<float>(track++), t.a[0]);
  }
  EXPECT_FLOAT_EQ(0.125f, forwards->m_cur.position[1]);  // 0.25 units a second, 0.5 s in
  // Half way from the base's 128/255 toward 1.25: the alpha track's, not
  // the colour track's, which would be past full.
  EXPECT_NEAR((128.0 / 255 + 1.25) / 2 * 255, forwards->m_cur.color >> 24, 1);
}

TEST_F(EffectTest, AnExtendedArcLivesUntilItLands) {
  CBillboard* b = AddBillboard(NewBillboard(0.5, 5));
  BillboardTrack& position = b->m_tracks[kTrackPosition];
  position.interpolator = ArcVec3;
  position.a[0] = 4;
  position.a[1] = 0.5f;
  position.b[1] = 2;
  b->m_base.position[1] = 1;
  // This bit lets the position track keep the piece alive past its 0.5 s. The base height of 1 set
  // above gives it somewhere to fall from.
  b->m_extendedTracks = ExtendedTrackBit(kTrackPosition);
  int frames = 0;
  // The limit of 100 turns a piece that never lands into a failed check instead of an endless
  // loop.
  while (GetVertexMgr(5) && frames < 100) {
    UpdateEffects(0.1);
    ++frames;
  }
  // Updates at 0, 0.1 … 0.5 run in the duration, later ones while y > 0.
  EXPECT_GT(frames, 6);
  EXPECT_LT(frames, 100);
}

TEST_F(EffectTest, SpriteFramesAndTheirLoop) {
  SpriteSheetAnim sheet;
  sheet.mode = 1;
  sheet.duration = 1;
  sheet.cellWidth = 0.25f;
  sheet.cellHeight = 1;
  sheet.columns = 4;
  sheet.rows = 1;
  sheet.frameCount = 4;
  struct Case {
    double time;
    float u0;
  };
  // Four frames over 1 s change at 0.2, 0.4 and 0.6 s, not at quarters: the last cell is held for
  // the remaining 0.4 s. Mode 1 wraps, so 1.3 s reads as 0.3 s and gives the second cell, u 0.25.
  const Case cases[] = {{0.0, 0}, {0.19, 0}, {0.2, 0.25f}, {0.4, 0.5f}, {0.6, 0.75f}, {0.99, 0.75f},
                        {1.1, 0}, {1.3, 0.25f}, {1.9, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    float rect[4];
    sheet.CellAt(c.time, rect);
    EXPECT_FLOAT_EQ(c.u0, rect[0]);
    EXPECT_FLOAT_EQ(c.u0 + 0.25f, rect[2]);
  }
  // Mode 2 does not wrap: 1.5 s stays on the last cell at 0.75, where mode 1 would show 0.5. Mode
  // 0 stays on the first cell.
  sheet.mode = 2;
  float rect[4];
  sheet.CellAt(1.5, rect);
  EXPECT_FLOAT_EQ(0.75f, rect[0]);
  sheet.mode = 0;
  sheet.CellAt(1.5, rect);
  EXPECT_FLOAT_EQ(0, rect[0]);
  sheet.duration = 0;  // no extent: the first frame, not NaN
  sheet.CellAt(0.5, rect);
  EXPECT_FLOAT_EQ(0, rect[0]);
}

TEST_F(EffectTest, AfterimagesEveryIntervalStayWhereTheyWereLeft) {
  const float rect[4] = {0, 0, 1, 1};
  auto* b = new CBBAfter(10, BillboardDesc(0, D3DXVECTOR3(0, 0, 0), 1, 1, 0xFFFFFFFF, rect), 5);
  b->m_tracks[kTrackPosition].interpolator = VelocityVec3;
  b->m_tracks[kTrackPosition].a[0] = 1;
  // The interval and the steps are binary fractions, so their sums are exact: an image falls due
  // right on every second update, and the positions can be compared with EXPECT_EQ.
  b->m_afterInterval = 0.125;
  b->m_afterDuration = 5;
  AddBillboard(b);
  CVertexMgr* mgr = GetVertexMgr(5);
  UpdateEffects(0.0625);  // first update, step 0
  std::vector<int> counts;
  for (int frame = 0; frame < 6; ++frame) {
    UpdateEffects(0.0625);
    // Count() still includes freed places, so those are taken off. The owner is counted too: 1 at
    // 0.0625 s, 2 at 0.125 s, 3 at 0.25 s, 4 at 0.375 s.
    counts.push_back(mgr->m_billboards.Count() - static_cast<int>(mgr->m_billboards.freed.size()));
  }
  EXPECT_EQ((std::vector<int>{1, 2, 2, 3, 3, 4}), counts);
  // The first image, left at 0.125 s by an owner moving 1 unit a second, hence x = 0.125. It lives
  // for m_afterDuration, not the owner's 10 s, and does not inherit the motion.
  CBillboard* copy = mgr->m_billboards.slots[1];
  const float x = copy->m_cur.position[0];
  EXPECT_EQ(0.125f, x);
  EXPECT_EQ(5.0, copy->m_duration);
  UpdateEffects(0.0625);
  EXPECT_EQ(x, copy->m_cur.position[0]);
  EXPECT_EQ(10.0, b->m_duration);
}

TEST_F(EffectDeviceTest, ALateBillboardIsUpdatedAndDrawnInTheSameFrame) {
  AddBillboard(NewBillboard(1, 5));
  UpdateEffects(0.016);
  // Added after the frame's update, so it is the draw that has to give it its first one. Both
  // pieces fit in one call.
  CBillboard* late = AddBillboard(NewBillboard(1, 5, 0xFF808080, 0.5f));
  EXPECT_EQ(1u, DrawCallsOf(5));
  EXPECT_TRUE(late->m_flags & CBillboard::kUpdatedOnce);
  // A new batcher has not had its own first update: nothing drawn yet.
  AddBillboard(NewBillboard(1, 6));
  EXPECT_EQ(0u, DrawCallsOf(6));
}

TEST_F(EffectDeviceTest, ScreenQuadCornersAroundTheProjectedPoint) {
  // This piece is never added to a batcher, so the test sets m_cur, updates the camera and deletes
  // the piece itself.
  CBillboard* b = NewBillboard(1, 5);
  b->m_cur.size[0] = 0.5f;
  b->m_cur.size[1] = 0.25f;
  UpdateEffectCamera();
  EffectScreenVertex v[4];
  ASSERT_EQ(4, b->BuildVertices(v));
  // Clip (0, 0) lands at the centre; with the identity projection one unit
  // at depth 1 spans (P11 / (1 + P44)) x 640 = 320 pixels.
  EXPECT_EQ(320.0f, GetEffectCamera().pixels_per_unit);
  // Sizes are half extents: 0.5 x 320 = 160 pixels to either side of the centre and 0.25 x 320 =
  // 80 above and below. Vertices 0 and 3 are opposite corners.
  EXPECT_FLOAT_EQ(640 - 160, v[0].x);
  EXPECT_FLOAT_EQ(360 - 80, v[0].y);
  EXPECT_FLOAT_EQ(640 + 160, v[3].x);
  EXPECT_FLOAT_EQ(360 + 80, v[3].y);
  EXPECT_EQ(0xFF808080u, v[0].diffuse);
  EXPECT_EQ(1.0f, v[3].u);
  b->m_layer = 6;
  b->m_cur.color = 0x80FF0000;
  ASSERT_EQ(4, b->BuildVertices(v));
  // Red 0xFF times alpha 0x80 / 0xFF gives 0x80; the alpha itself is unchanged.
  EXPECT_EQ(0x80800000u, v[0].diffuse);  // premultiplied on layer 6
  D3DXMATRIX behind;
  D3DXMatrixScaling(&behind, 1, 1, 1);
  // With this projection the point's w is -1, behind the eye, and the quad yields no vertices. The
  // camera has to be updated again after SetTransform to take the new matrix.
  behind._44 = -1;
  app_->SetTransform(D3DTS_PROJECTION, &behind);
  UpdateEffectCamera();
  EXPECT_EQ(0, b->BuildVertices(v));
  delete b;
}

TEST_F(EffectDeviceTest, AWorldQuadLiesFlatOrTurnsOntoItsFacing) {
  const float rect[4] = {0, 0, 1, 1};
  CPrimitive flat(BillboardDesc(0, D3DXVECTOR3(1, 2, 3), 1, 1, 0xFFFFFFFF, rect), 2, 0, D3DXVECTOR3(0, 1, 0), 0, 1);
  EffectWorldVertex v[4];
  ASSERT_EQ(4, flat.BuildVertices(v));
  // The corner is the centre (1, 2, 3) moved by the half size of 1 to x = 0 and z = 4, with y
  // unchanged: the quad lies in the ground plane.
  EXPECT_FLOAT_EQ(0, v[0].x);
  EXPECT_FLOAT_EQ(2, v[0].y);
  EXPECT_FLOAT_EQ(4, v[0].z);
  CPrimitive upright(BillboardDesc(0, D3DXVECTOR3(0, 0, 0), 1, 1, 0xFFFFFFFF, rect), 2, 1, D3DXVECTOR3(0, 0, -1), 0,
                     1);
  ASSERT_EQ(4, upright.BuildVertices(v));
  for (const auto& vertex : v) EXPECT_NEAR(0, vertex.z, 1e-5f);
  // Straight down is the exact opposite of the flat quad's facing, where a cross product of the
  // two gives no axis to turn about. A NaN corner would fail EXPECT_NEAR as well.
  CPrimitive down(BillboardDesc(0, D3DXVECTOR3(0, 0, 0), 1, 1, 0xFFFFFFFF, rect), 2, 1, D3DXVECTOR3(0, -1, 0), 0, 1);
  ASSERT_EQ(4, down.BuildVertices(v));
  EXPECT_NEAR(0, v[0].y, 1e-5f);
}

TEST_F(EffectDeviceTest, DrawPassesLeaveTheDeviceAsTheyFoundIt) {
  const D3DRENDERSTATETYPE states[] = {D3DRS_ALPHAREF,     D3DRS_ALPHAFUNC,     D3DRS_ALPHATESTENABLE,
                                       D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND,
                                       D3DRS_ZENABLE,      D3DRS_LIGHTING,      D3DRS_SPECULARENABLE,
                                       D3DRS_FOGENABLE};
  // Distinctive values are planted before the draws, so a pass that puts back fixed defaults
  // instead of what it found is noticed.
  device()->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device()->SetRenderState(D3DRS_ALPHAREF, 77);
  device()->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device()->SetFVF(0x142);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 1, 2, 3);
  app_->SetTransform(D3DTS_WORLD, &world);
  auto snapshot = [&] {
    std::vector<DWORD> s;
    for (D3DRENDERSTATETYPE state : states) {
      DWORD v = 0;
      device()->GetRenderState(state, &v);
      s.push_back(v);
    }
    for (D3DSAMPLERSTATETYPE t : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV}) {
      DWORD v = 0;
      device()->GetSamplerState(0, t, &v);
      s.push_back(v);
    }
    DWORD v = 0;
    device()->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    s.push_back(v);
    device()->GetFVF(&v);
    s.push_back(v);
    IDirect3DBaseTexture9* texture = nullptr;
    device()->GetTexture(0, &texture);
    s.push_back(texture ? 1 : 0);
    // GetTexture adds a reference, which has to be given back or each snapshot would leak one.
    if (texture) texture->Release();
    D3DMATRIX m;
    device()->GetTransform(D3DTS_WORLD, &m);
    // Packs the translation into one number: (1, 2, 3) gives 1 + 20 + 300 = 321. The device's
    // matrix and the application's own copy are both recorded, as they could come apart.
    s.push_back(static_cast<DWORD>(m._41 + m._42 * 10 + m._43 * 100));
    s.push_back(static_cast<DWORD>(app_->world._41 + app_->world._42 * 10 + app_->world._43 * 100));
    return s;
  };
  D3DTexture* texture = nullptr;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&texture, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  for (int layer : {0, 2, 3, 4, 5, 6, 7, 8}) {
    texture->AddRef();
    AddBillboard(NewBillboard(1, layer))->SetTexture(texture);
  }
  UpdateEffects(0.016);
  // Taken after the update, so that only the draws can account for a difference.
  const std::vector<DWORD> before = snapshot();
  for (int layer : {0, 2, 5, 6, 7, 8, 4}) {
    SCOPED_TRACE(layer);
    // A pass that drew nothing would leave the device unchanged trivially, so each layer must
    // first prove that it drew.
    EXPECT_GT(DrawCallsOf(layer), 0u);
    EXPECT_EQ(before, snapshot());
  }
  DestroyAllEffects();
  texture->Release();
}

}  // namespace
