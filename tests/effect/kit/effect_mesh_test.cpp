/*
 * Checks the meshes that C3DModel builds, colours, resizes and shatters, and CEffectModel, which
 * gives such a mesh a duration, tracks and device states. Meshes are read back row by row, each
 * row holding one vertex more than there are segments, and the vertex indices in the tests rely on
 * that. A new CEffectModel enters the effect table by itself; tests then either set m_time and
 * call Update directly or let UpdateEffects advance and end it.
 */
#include "effect/kit/effect_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/billboard.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using effect_test::EffectDeviceTest;

// The buffer is sized first because ReadVertices gets only a pointer and no length. A failure is
// reported with EXPECT, since ASSERT cannot be used in a function that returns a value.
std::vector<EffectMeshVertex> MeshVertices(const C3DModel& model) {
  std::vector<EffectMeshVertex> v(model.VertexCount());
  EXPECT_TRUE(model.ReadVertices(v.data()));
  return v;
}

std::vector<std::uint16_t> MeshIndices(const C3DModel& model) {
  std::vector<std::uint16_t> i(model.IndexCount());
  EXPECT_TRUE(model.ReadIndices(i.data()));
  return i;
}

TEST_F(EffectDeviceTest, AGridOfFourByOneHasTenVerticesAndTwentyFourIndices) {
  C3DModel model;
  ASSERT_TRUE(model.CreateGrid(4, 1));
  // (4 + 1) * (1 + 1) vertices, and 4 cells of two triangles make 4 * 6 = 24 indices.
  EXPECT_EQ(10u, model.VertexCount());
  ASSERT_EQ(24u, model.IndexCount());
  const std::vector<std::uint16_t> i = MeshIndices(model);
  // Row 1 starts at index 5, so the first cell has the corners 0, 1, 5 and 6. Its two triangles
  // share the edge from 1 to 5 and wind the same way.
  EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 5, 1, 6, 5}), std::vector<std::uint16_t>(i.begin(), i.begin() + 6));
  EXPECT_EQ((std::vector<std::uint16_t>{3, 4, 8, 4, 9, 8}), std::vector<std::uint16_t>(i.end() - 6, i.end()));
}

TEST_F(EffectDeviceTest, GridsThatCannotBeIndexedAreRefused) {
  struct Case {
    const char* name;
    std::uint32_t segments, rings;
  };
  // 256 by 256 cells need 257 * 257 = 66,049 vertices, more than the 65,536 a 16-bit index can
  // reach. 255 by 255 needs exactly 65,536 and is still accepted below.
  const Case cases[] = {{"no segments", 0, 3}, {"no rings", 3, 0}, {"beyond 16-bit indices", 256, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so every refusal has to log its own message.
    test_support::log_capture_t log;
    C3DModel model;
    EXPECT_FALSE(model.CreateGrid(c.segments, c.rings));
    EXPECT_EQ(0u, model.VertexCount());
    EXPECT_NE(std::string::npos, log.text().find("C3DModel::CreateGrid")) << log.text();
  }
  C3DModel largest;
  EXPECT_TRUE(largest.CreateGrid(255, 255));  // 65,536 vertices: every one reachable
}

TEST_F(EffectDeviceTest, ACylinderWithBottomRadiusZeroIsACone) {
  C3DModel model;
  // Has to be set before the build, which paints the vertices with it.
  model.m_color = 0x80FF0000;
  ASSERT_TRUE(model.BuildCylinder(16, 1.0f, 0.0f));
  const std::vector<EffectMeshVertex> v = MeshVertices(model);
  // Sixteen segments take 17 columns in each of two rows, so that u can run from 0 to 1 around the
  // side.
  ASSERT_EQ(34u, v.size());
  for (int s = 0; s <= 16; ++s) {
    const EffectMeshVertex& top = v[s];
    // The bottom row keeps all 17 vertices even though they meet in one point, each with its own
    // u.
    const EffectMeshVertex& tip = v[17 + s];
    EXPECT_FLOAT_EQ(1.0f, top.y);
    EXPECT_NEAR(1.0, std::hypot(top.x, top.z), 1e-6);
    EXPECT_FLOAT_EQ(0.0f, tip.y);
    EXPECT_NEAR(0.0, std::hypot(tip.x, tip.z), 1e-6);
    EXPECT_EQ(0x80FF0000u, top.color);
    EXPECT_FLOAT_EQ(s / 16.0f, top.u);
    EXPECT_FLOAT_EQ(1.0f, tip.v);
  }
  // Column 0 starts a quarter turn back: at -z.
  EXPECT_NEAR(-1.0, v[0].z, 1e-6);
}

TEST_F(EffectDeviceTest, ASphereBandRunsFromItsStartAngleUp) {
  C3DModel model;
  ASSERT_TRUE(model.BuildSphere(8, 2, static_cast<float>(-kEffectPi), 0.0f));
  const std::vector<EffectMeshVertex> v = MeshVertices(model);
  // Row 0 at -π/2 (the bottom pole), row 2 at π/2 (the top).
  EXPECT_NEAR(-1.0, v[0].y, 1e-6);
  // Eight segments give 9 vertices a row, so v[9] and v[18] open rows 1 and 2. Row 1 lies half
  // way, at height 0 and v 0.5.
  EXPECT_NEAR(0.0, v[9].y, 1e-6);
  EXPECT_NEAR(1.0, v[18].y, 1e-6);
  EXPECT_FLOAT_EQ(0.5f, v[9].v);
}

TEST_F(EffectDeviceTest, RingColoursFadeAlongTheRings) {
  C3DModel model;
  ASSERT_TRUE(model.CreateGrid(3, 2));
  // Two colours as red, green, blue and alpha from 0 to 1, for the first and the last ring. The
  // middle ring's alpha is 0.5 * 255 = 127.5, which rounds up to 0x80.
  ASSERT_TRUE(model.SetRingColors(1, 1, 1, 1, 1, 1, 1, 0, EaseLinear));
  const std::vector<EffectMeshVertex> v = MeshVertices(model);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(0xFFFFFFFFu, v[s].color);
    EXPECT_EQ(0x80FFFFFFu, v[4 + s].color);
    EXPECT_EQ(0x00FFFFFFu, v[8 + s].color);
  }
  EXPECT_EQ(0xFFFFFFFFu, model.m_color);

  // Takes alphas from 0 to 255, unlike the call above, and leaves red, green and blue alone. The
  // middle ring gets half of 200.
  ASSERT_TRUE(model.SetRingAlpha(200, 0, EaseLinear));
  const std::vector<EffectMeshVertex> w = MeshVertices(model);
  EXPECT_EQ(200u, w[0].color >> 24);
  EXPECT_EQ(100u, w[4].color >> 24);
  EXPECT_EQ(0u, w[8].color >> 24);
  EXPECT_EQ(0xFFFFFFu, w[8].color & 0xFFFFFF);
}

TEST_F(EffectDeviceTest, ResizingKeepsTheLeadingVertices) {
  C3DModel model;
  ASSERT_TRUE(model.BuildCylinder(4, 2.0f, 2.0f));
  const std::vector<EffectMeshVertex> before = MeshVertices(model);
  // Down from 10 vertices to 4, with room for 6 indices; the vertices that still fit keep their
  // values.
  ASSERT_TRUE(model.Resize(4, 6));
  const std::vector<EffectMeshVertex> after = MeshVertices(model);
  ASSERT_EQ(4u, after.size());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(before[i].x, after[i].x);
  // Zero sizes are a valid way to empty the model, and an empty model reports false from Draw.
  ASSERT_TRUE(model.Resize(0, 0));
  EXPECT_EQ(0u, model.VertexCount());
  EXPECT_FALSE(model.Draw());
}

ModelDesc TwoColourDesc(std::uint32_t color1, std::uint32_t color2) {
  ModelDesc d;
  d.color1 = color1;
  d.color2 = color2;
  return d;
}

TEST_F(EffectDeviceTest, EqualTrackColoursAreWrittenIntoEveryVertex) {
  auto* effect = new CEffectModel(1.0, TwoColourDesc(0xFFFF0000, 0xFF0000FF), 4);
  ASSERT_TRUE(effect->m_model.BuildCylinder(4, 1, 1));
  // Gives the rings different colours, so the check below can only pass if the update overwrites
  // every vertex.
  ASSERT_TRUE(effect->m_model.SetRingColors(1, 0, 0, 1, 0, 0, 1, 1, EaseLinear));
  // Both tracks end on green.
  for (int k : {kModelTrackColor1, kModelTrackColor2}) {
    BillboardTrack& t = effect->m_tracks[k];
    t.interpolator = LerpFloat4;
    t.user.curve = EaseLinear;
    // The track's a is the end value. The start values are the red and blue of the description, so
    // the colours meet only at the end.
    t.a[0] = 0, t.a[1] = 1, t.a[2] = 0, t.a[3] = 1;
  }
  // Just short of the duration: both colours already round to green, while the effect has not yet
  // reached its end and Update still returns true.
  effect->m_time = 1.0 - 1e-9;
  ASSERT_TRUE(effect->Update(0));
  EXPECT_EQ(effect->m_color1, effect->m_color2);
  for (const EffectMeshVertex& v : MeshVertices(effect->m_model)) EXPECT_EQ(effect->m_color1, v.color);
  EXPECT_EQ(effect->m_color1, effect->m_model.m_color);
}

TEST_F(EffectDeviceTest, TheAlphaTrackScalesBothColoursAlphas) {
  auto* effect = new CEffectModel(2.0, TwoColourDesc(0xFF102030, 0x80405060), 4);
  ASSERT_TRUE(effect->m_model.BuildCylinder(4, 1, 1));
  BillboardTrack& alpha = effect->m_tracks[kModelTrackAlpha];
  alpha.interpolator = LerpFloat;
  alpha.user.curve = EaseLinear;
  // The factor runs from 1 down to 0 over the two seconds.
  alpha.a[0] = 0;
  effect->m_time = 1.0;  // half way: factor 0.5
  ASSERT_TRUE(effect->Update(0));
  // 255 * 0.5 = 127.5 is cut to 127, and 0x80, which is 128, becomes 64.
  EXPECT_EQ(127u, effect->m_color1 >> 24);
  EXPECT_EQ(64u, effect->m_color2 >> 24);
  const std::vector<EffectMeshVertex> v = MeshVertices(effect->m_model);
  EXPECT_EQ(127u, v[0].color >> 24);
  // Four segments give 5 vertices a row, so v[5] opens the second ring, which carries colour 2.
  EXPECT_EQ(64u, v[5].color >> 24);
}

TEST_F(EffectDeviceTest, AModelPastItsDurationEndsUnlessItsCallbackKeepsIt) {
  auto* ending = new CEffectModel(0.1, ModelDesc{}, 4);
  auto* kept = new CEffectModel(0.1, ModelDesc{}, 4);
  int calls = 0;
  // Returning true keeps the model alive past its duration. It is asked at 0.25 s and on each of
  // the next two updates, and the third answer is false.
  kept->m_onEnd = [&](CEffectModel&) { return ++calls < 3; };
  EXPECT_EQ(1u, ending->m_updateMask);
  // At 0.05 s neither model has reached 0.1 s, so the callback is not called yet.
  UpdateEffects(0.05);
  UpdateEffects(0.2);
  EXPECT_FALSE(IsEffectRegistered(ending));
  EXPECT_TRUE(IsEffectRegistered(kept));
  UpdateEffects(0.1);
  UpdateEffects(0.1);
  EXPECT_EQ(3, calls);
  EXPECT_FALSE(AnyEffectAlive());
}

TEST_F(EffectDeviceTest, ModelsOfTheFrontLayersAreAppended) {
  auto* middle = new CEffectModel(1, ModelDesc{}, 4);
  delete new CEffectModel(1, ModelDesc{}, 4);  // leaves a freed slot at 1
  auto* front = new CEffectModel(1, ModelDesc{}, 1);
  EXPECT_EQ(0, middle->m_tableIndex);
  // Slot 1 is free but is not reused: a layer 1 model goes to the end, behind the models already
  // in the table.
  EXPECT_EQ(2, front->m_tableIndex);
}

TEST_F(EffectDeviceTest, DrawingPutsTheDeviceStatesBack) {
  auto* effect = new CEffectModel(1, ModelDesc{}, 4);
  ASSERT_TRUE(effect->m_model.BuildCylinder(8, 1, 1));
  // These settings ask Draw to change culling, depth testing and clipping, so the comparison below
  // has something to catch.
  effect->m_cull = 1;
  effect->m_depthTest = 0;
  effect->m_clipPlaneEnabled = 1;
  effect->m_position = D3DXVECTOR3(1, 2, 3);
  IDirect3DDevice9* d = device();
  auto read_states = [&] {
    std::vector<DWORD> v(5, 0xDEAD);
    d->GetRenderState(D3DRS_CULLMODE, &v[0]);
    d->GetRenderState(D3DRS_ZENABLE, &v[1]);
    d->GetRenderState(D3DRS_CLIPPLANEENABLE, &v[2]);
    d->GetRenderState(D3DRS_LIGHTING, &v[3]);
    d->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &v[4]);
    return v;
  };
  const std::vector<DWORD> before = read_states();
  ASSERT_TRUE(effect->Draw());
  EXPECT_EQ(before, read_states());
  // The z translation comes from m_position. It shows that Draw really set up the model, and that
  // the world matrix, unlike the states above, is not put back.
  EXPECT_FLOAT_EQ(3.0f, app_->world._43);
}

TEST_F(EffectDeviceTest, TheWorldMatrixScalesTurnsAndMoves) {
  ModelDesc d;
  d.scale[0] = 2;
  d.position[0] = 10;
  auto* effect = new CEffectModel(1, d, 4);
  effect->m_axis = D3DXVECTOR3(1, 0, 0);
  effect->m_axisMode = 1;  // the y axis laid onto +x
  const D3DXMATRIX m = effect->WorldMatrix();
  D3DXVECTOR3 out;
  const D3DXVECTOR3 up(0, 1, 0);
  // (0, 1, 0) is untouched by the x scale, turns to (1, 0, 0) and moves to (11, 0, 0). Scaling
  // after the turn would give 12 instead.
  D3DXVec3TransformCoord(&out, &up, &m);
  EXPECT_NEAR(11.0, out.x, 1e-5);
  EXPECT_NEAR(0.0, out.y, 1e-5);
}

TEST_F(EffectDeviceTest, ShatteringMakesOneFlyingTrianglePerFace) {
  C3DModel model;
  model.m_color = 0xFF00FF00;
  ASSERT_TRUE(model.BuildCylinder(4, 1, 1));
  D3DXMATRIX lift;
  D3DXMatrixTranslation(&lift, 0, 5, 0);
  ASSERT_TRUE(model.Shatter("none", 6, &lift, nullptr, 2.0, 3.0f));
  CVertexMgr* mgr = GetVertexMgr(6);
  ASSERT_NE(nullptr, mgr);
  int pieces = 0;
  // An empty slot or another kind of billboard fails the cast, so the layer must hold triangles
  // and nothing else.
  for (CBillboard* b : mgr->m_billboards.slots) {
    auto* t = dynamic_cast<CTriangle*>(b);
    ASSERT_NE(nullptr, t);
    ++pieces;
    // Durations spread by 30 percent around 2.0, from 1.4 to 2.6.
    EXPECT_GE(t->m_duration, 1.4 - 1e-6);
    EXPECT_LT(t->m_duration, 2.6 + 1e-6);
    // The matrix lifts the cylinder from heights 0 to 1 up to 5 to 6, so the pieces start where
    // the drawn model stood.
    EXPECT_GT(t->m_base.position[1], 4.9f);
    D3DXVECTOR3 sum = t->m_points[0] + t->m_points[1] + t->m_points[2];
    // The corners are stored relative to the triangle's own centre, so they add up to zero.
    EXPECT_NEAR(0.0, std::hypot(sum.x, sum.y, sum.z), 1e-5);
    EXPECT_EQ(0xFF00FF00u, t->m_colors[0]);
    EXPECT_EQ(VelocityVec3, t->m_tracks[kTrackPosition].interpolator);
    const float* a = t->m_tracks[kTrackPosition].a;
    // The position track holds a velocity, whose length spreads by 30 percent around 3.0, from 2.1
    // to 3.9.
    const float speed = std::hypot(a[0], a[1], a[2]);
    EXPECT_GE(speed, 0.7f * 3.0f - 1e-4f);
    EXPECT_LT(speed, 1.3f * 3.0f + 1e-4f);
    EXPECT_EQ(FadeInOut, t->m_tracks[kTrackAlpha].interpolator);
  }
  // Four side cells of two triangles each.
  EXPECT_EQ(8, pieces);
}

}  // namespace
