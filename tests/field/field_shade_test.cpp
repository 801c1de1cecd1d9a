// The field's shading: the shared "NormalMap" and "ShadowMap" effects, the
// lights they read, the warped light projection, and a shadow cast on a GL
// device.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "field/field_background.h"
#include "field/field_definition.h"
#include "field/field_map.h"
#include "field/field_targets.h"
#include "field/frame_draw.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/scene_pass.h"
#include "field/shadow_map.h"
#include "field/subset_draw.h"
#include "host/gpu/effect/effect.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_effect.h"
#include "tests/field/journal_device.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/x_files.h"

namespace {

std::string ShaderText(const char* name) {
  std::ifstream f(std::string(test_support::source_dir) + "/sample/shader/" + name + ".fx", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(FieldShade, TechniquesByIndexAndByWhatTheSubsetHas) {
  EXPECT_STREQ(NormalMapTechniqueName(0), "DefaultMap");
  EXPECT_STREQ(NormalMapTechniqueName(7), "WaterUnderMap");
  EXPECT_EQ(NormalMapTechniqueName(8), nullptr);
  EXPECT_EQ(NormalMapTechniqueName(-1), nullptr);
  EXPECT_EQ(SelectNormalMapTechnique(8), E_FAIL);
  const struct {
    bool relief, water, reflect, cube, under;
    int technique;
  } cases[] = {
      {false, false, false, false, false, 2}, {true, false, false, false, false, 3},
      {true, false, true, false, false, 4},   {false, false, false, true, false, 4},
      {false, true, false, false, false, 5},  {false, true, true, false, false, 5},
      {false, true, false, false, true, 6},   {false, true, true, false, true, 7},
      {true, true, false, true, true, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseNormalMapTechnique(c.relief, c.water, c.reflect, c.cube, c.under), c.technique)
        << c.relief << c.water << c.reflect << c.cube << c.under;
}

TEST(FieldShade, LightsReachTheShadersInObjectSpace) {
  D3DXMATRIX inverseWorld;
  D3DXMatrixTranslation(&inverseWorld, -10, 0, 0);
  D3DLIGHT9 sun{};
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {0.5f, 0.5f, 0.5f, 1};
  sun.Direction = {0, -2, 0};
  sun.Range = 5;
  D3DLIGHT9 lamp = sun;
  lamp.Type = D3DLIGHT_POINT;
  lamp.Position = {10, 1, 0};
  lamp.Attenuation0 = 1.0f;
  lamp.Attenuation1 = 0.5f;
  const struct {
    const char* what;
    D3DLIGHT9 light;
    bool enabled;
    int index;
    bool lighting;
    D3DLIGHTTYPE type;
    float theta, phi, range, diffuse, x, attenuation1;
  } cases[] = {
      {"sun", sun, true, 0, true, D3DLIGHT_DIRECTIONAL, 1, 0, 0, 0.5f, 0, 0},
      {"sun, lighting off", sun, true, 0, false, D3DLIGHT_DIRECTIONAL, 0, 1, 0, 1, 0, 0},
      {"disabled", sun, false, 0, true, static_cast<D3DLIGHTTYPE>(2147483647), 0, 0, 0, 0, 0, 0},
      {"past the active lights", sun, true, 4, true, static_cast<D3DLIGHTTYPE>(2147483647), 0, 0, 0, 0, 0, 0},
      {"lamp", lamp, true, 1, true, D3DLIGHT_POINT, 0, 0, 1, 0.5f, 0, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const D3DLIGHT9 out = ObjectSpaceLight(c.light, c.enabled, c.index, 4, c.lighting, inverseWorld);
    EXPECT_EQ(out.Type, c.type);
    EXPECT_FLOAT_EQ(out.Theta, c.theta);
    EXPECT_FLOAT_EQ(out.Phi, c.phi);
    EXPECT_FLOAT_EQ(out.Range, c.range);
    EXPECT_FLOAT_EQ(out.Diffuse.r, c.diffuse);
    EXPECT_FLOAT_EQ(out.Position.x, c.x);
    EXPECT_FLOAT_EQ(out.Attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(out.Attenuation1, c.attenuation1);
    if (c.type == D3DLIGHT_DIRECTIONAL) {
      EXPECT_FLOAT_EQ(out.Direction.y, -1.0f) << "normalised";
    }
  }
}

TEST(FieldShade, FogFactorsByMode) {
  const struct {
    DWORD mode;
    float density, start, end, w, factor;
  } cases[] = {
      {D3DFOG_NONE, 0.5f, 0, 10, 5, 1.0f},
      {D3DFOG_EXP, 0.1f, 0, 0, 10, std::exp(-1.0f)},
      {D3DFOG_EXP2, 0.1f, 0, 0, 10, std::exp(-1.0f)},
      {D3DFOG_EXP2, 0.1f, 0, 0, 20, std::exp(-4.0f)},
      {D3DFOG_LINEAR, 0, 10, 30, 20, 0.5f},
      {D3DFOG_LINEAR, 0, 10, 30, 5, 1.0f},   // before the start: clamped
      {D3DFOG_LINEAR, 0, 10, 30, 40, 0.0f},  // past the end
      {D3DFOG_LINEAR, 0, 10, 10, 5, 0.0f},   // start = end: no division, all fog
  };
  for (const auto& c : cases)
    EXPECT_NEAR(FieldFogFactor(c.mode, c.density, c.start, c.end, c.w), c.factor, 1e-6f) << c.mode << " " << c.w;
}

TEST(FieldShade, PanoramaAndSphereFollowTheCamera) {
  const float fov = D3DX_PI / 4;  // an eighth of a turn
  const D3DXVECTOR3 eye(0, 0, 0);
  // Pipe: looking along +z starts at u 0, along +x a quarter turn further.
  BackgroundSpan s = FieldBackgroundSpan(1, eye, D3DXVECTOR3(0, 0, 5), fov, 1.0f, 2.0f, 1.0f);
  EXPECT_NEAR(s.u0, 0.0f, 1e-6f);
  EXPECT_NEAR(s.u1, 0.25f, 1e-6f);  // span 2 × 1/8
  EXPECT_FLOAT_EQ(s.v0, 0.0f);
  EXPECT_FLOAT_EQ(s.v1, 1.0f);
  s = FieldBackgroundSpan(1, eye, D3DXVECTOR3(5, 0, 0), fov, 1.0f, 2.0f, 1.0f);
  EXPECT_NEAR(s.u0, 0.5f, 1e-6f);
  // Sphere: a level view sits on the middle row, centred on the yaw.
  s = FieldBackgroundSpan(2, eye, D3DXVECTOR3(0, 0, 5), fov, 2.0f, 1.0f, 1.0f);
  EXPECT_NEAR(s.u0, -0.125f, 1e-6f);
  EXPECT_NEAR(s.u1, 0.125f, 1e-6f);
  EXPECT_NEAR(s.v0, 0.25f, 1e-6f);  // 0.5 - 1/8 × aspect 2
  EXPECT_NEAR(s.v1, 0.75f, 1e-6f);
  // Looking straight down reaches the bottom row.
  s = FieldBackgroundSpan(2, eye, D3DXVECTOR3(0, -5, 0), fov, 2.0f, 1.0f, 1.0f);
  EXPECT_NEAR((s.v0 + s.v1) / 2, 1.0f, 1e-6f);
}

// A camera at (0, 10, -20) looking at the origin, a light straight down,
// the receivers a 40-unit square at y = 0.
struct LightCase {
  D3DXVECTOR3 eye{0, 10, -20}, at{0, 0, 0}, light{0, -1, 0};
  D3DXVECTOR3 lo{-20, 0, -20}, hi{20, 0.5f, 20};
  D3DXMATRIX view, projection, lightView, lightProjection;
  bool warped = false;
  void Run() {
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 4.0f / 3.0f, 1.0f, 100.0f);
    warped = ComputeLightProjection(eye, at - eye, light, view * projection, lo, hi, lightView, lightProjection);
  }
  // A world point in the shadow map's clip space.
  D3DXVECTOR3 Map(const D3DXVECTOR3& p) const {
    D3DXVECTOR3 out;
    const D3DXMATRIX m = lightView * lightProjection;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
  }
};

TEST(FieldShade, TheWarpedLightProjectionHoldsTheSeenReceiversAndFavoursTheEye) {
  LightCase c;
  c.Run();
  ASSERT_TRUE(c.warped);
  // The light view is the look-at along the light with up u = (l × v) × l,
  // from a centre behind the eye: here u is the view's way over the ground.
  const D3DXVECTOR3 centre = c.Map(D3DXVECTOR3(0, 0, 0));
  EXPECT_LE(std::fabs(centre.x), 1.0f);
  EXPECT_LE(std::fabs(centre.y), 1.0f);
  EXPECT_GE(centre.z, 0.0f);
  EXPECT_LE(centre.z, 1.0f);
  // Equal steps on the ground take more of the map near the eye.
  const float nearStep = c.Map(D3DXVECTOR3(0, 0, -4)).y - c.Map(D3DXVECTOR3(0, 0, -6)).y;
  const float farStep = c.Map(D3DXVECTOR3(0, 0, 14)).y - c.Map(D3DXVECTOR3(0, 0, 12)).y;
  EXPECT_GT(std::fabs(nearStep), 1.5f * std::fabs(farStep)) << nearStep << " " << farStep;
  // Depth grows away from the light.
  EXPECT_LT(c.Map(D3DXVECTOR3(0, 0.5f, 0)).z, c.Map(D3DXVECTOR3(0, 0, 0)).z);
}

TEST(FieldShade, ALightAlongTheViewOrNothingSeenFallsBackToAnOrthographicMap) {
  LightCase parallel;
  parallel.light = parallel.at - parallel.eye;
  parallel.Run();
  EXPECT_FALSE(parallel.warped);
  LightCase away;  // the receivers lie behind the camera
  away.lo = {-5, 0, -60};
  away.hi = {5, 1, -50};
  away.Run();
  EXPECT_FALSE(away.warped);
  for (const LightCase* c : {&parallel, &away}) {
    const D3DXVECTOR3 corner = c->Map(c->hi);
    EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y) && std::isfinite(corner.z));
    EXPECT_LE(std::fabs(corner.x), 1.0001f);
    EXPECT_LE(std::fabs(corner.y), 1.0001f);
  }
}

// The field's effects on the GL device.
class FieldShadeDraw : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    if (map_) map_->Release();
    ReleaseFieldTargets();
    GetFieldRenderState() = FieldRenderState();
    d3d_test::GlDeviceTest::TearDown();
  }
  void Shaders() {
    files_.Raw("shader\\NormalMap.fx", ShaderText("NormalMap"));
    files_.Raw("shader\\ShadowMap.fx", ShaderText("ShadowMap"));
  }
  void LoadField(const std::vector<test_support::quad_t>& quads, const char* extension) {
    files_.Raw("mesh\\map\\field.x", test_support::quads_model_text(quads));
    CXFileExtend extend;
    ASSERT_TRUE(extend.LoadMemory(extension, std::strlen(extension)));
    map_ = new CFieldMap();
    ASSERT_NE(map_->Load("mesh\\map\\field.x", &extend, nullptr, nullptr, false), nullptr);
    map_->Model()->Advance(0.0, map_);
  }
  void Light(const D3DXVECTOR3& direction) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {direction.x, direction.y, direction.z};
    device()->SetLight(0, &light);
    device()->LightEnable(0, TRUE);
    device()->SetRenderState(D3DRS_LIGHTING, TRUE);
    device()->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
  }
  // The sum of red, green and blue where the world point shows.
  int Brightness(const D3DXVECTOR3& world) {
    D3DXVECTOR3 s;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DVIEWPORT9 v{};
    device()->GetViewport(&v);
    D3DXVec3Project(&s, &world, &v, &app_->projection, &app_->view, &identity);
    if (!(s.x >= 0 && s.y >= 0 && s.x < v.Width && s.y < v.Height)) return -1;
    const D3DCOLOR c = BackBufferPixel(static_cast<UINT>(s.x), static_cast<UINT>(s.y));
    return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
  }
  d3d_test::PictureFiles files_;
  CFieldMap* map_ = nullptr;
};

TEST_F(FieldShadeDraw, BothEffectsBuildWithEveryTechnique) {
  StartDevice(32, 32);
  if (IsSkipped()) return;
  for (const char* name : {"NormalMap", "ShadowMap"}) {
    const std::string text = ShaderText(name);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateEffect(device(), text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                                       nullptr, &effect, &errors))
        << name << ": " << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (std::string(name) == "NormalMap")
      for (int i = 0; i < 8; ++i) EXPECT_NE(effect->GetTechniqueByName(NormalMapTechniqueName(i)), nullptr) << i;
    else
      EXPECT_NE(effect->GetTechniqueByName("RenderShadowScene"), nullptr);
    effect->Release();
  }
}

// A device that hands its calls on to this layer's device (a recorder, a
// journal) gets effects only once it names the device it wraps; before, the
// effect is refused with a reason instead of running programs on a device
// of the wrong kind.
TEST_F(FieldShadeDraw, EffectsOnAWrapperNeedTheWrappedDevice) {
  StartDevice(32, 32);
  if (IsSkipped()) return;
  field_test::JournalDevice wrapper(device());
  const std::string text = ShaderText("ShadowMap");
  auto create = [&](ID3DXEffect** effect) {
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(&wrapper, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                                        nullptr, effect, &errors);
    const bool explained = errors && std::strlen(static_cast<const char*>(errors->GetBufferPointer())) > 0;
    if (errors) errors->Release();
    return std::make_pair(hr, explained);
  };
  ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
  const auto refused = create(&effect);
  EXPECT_EQ(D3DERR_INVALIDCALL, refused.first);
  EXPECT_TRUE(refused.second);
  EXPECT_EQ(nullptr, effect);
  EXPECT_FALSE(host::gpu::takes_programs(&wrapper));

  host::gpu::set_wrapped_device(&wrapper, device());
  const auto made = create(&effect);
  ASSERT_EQ(D3D_OK, made.first);
  ASSERT_NE(nullptr, effect);
  ASSERT_EQ(D3D_OK, effect->SetTechnique(effect->GetTechniqueByName("RenderShadowScene")));
  UINT passes = 0;
  EXPECT_EQ(D3D_OK, effect->Begin(&passes, 0));
  EXPECT_EQ(D3D_OK, effect->BeginPass(0));
  EXPECT_EQ(D3D_OK, effect->EndPass());
  EXPECT_EQ(D3D_OK, effect->End());
  effect->Release();
  host::gpu::set_wrapped_device(&wrapper, nullptr);
  EXPECT_FALSE(host::gpu::takes_programs(&wrapper));
}

TEST_F(FieldShadeDraw, ALandscapeCoversTheGroundBelowTheHorizon) {
  StartDevice(160, 120);
  if (IsSkipped()) return;
  const D3DXVECTOR3 eye(0, 5, -20), at(0, 3, 0), up(0, 1, 0);
  app_->SetCamera(&eye, &at, &up);
  app_->SetPerspective(0.9f, 4.0f / 3.0f, 0.5f, 1000.0f);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  FieldRenderState& state = GetFieldRenderState();
  state.background = com_ptr<D3DTexture>::attach(d3d_test::TwoColourTexture(4, 4, 0xFFFFFFFF, 0xFFFFFFFF));
  SFieldSetting setting;
  setting.bgForm = 3;  // no background colour: black above, the white picture as it is below
  const RECT whole{0, 0, 160, 120};
  DrawFieldMap(nullptr, &setting, &whole, nullptr);
  // The horizon: the row of the ground's farthest point straight ahead.
  D3DXVECTOR4 h;
  const D3DXVECTOR4 ahead(0, 0, 1, 0);
  const D3DXMATRIX viewProjection = app_->view * app_->projection;
  D3DXVec4Transform(&h, &ahead, &viewProjection);
  const int horizon = static_cast<int>((1.0f - h.y / h.w) * 60.0f);
  ASSERT_GT(horizon, 5);
  ASSERT_LT(horizon, 115);
  EXPECT_EQ(BackBufferPixel(80, horizon - 3) & 0xFFFFFF, 0u);
  EXPECT_EQ(BackBufferPixel(80, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(BackBufferPixel(80, horizon + 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(BackBufferPixel(5, 119) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(FieldShadeDraw, TheReflectionShowsTheSceneMirroredInTheWater) {
  // The back buffer's depth surface covers the whole reflection target.
  StartDevice(320, 256);
  if (IsSkipped()) return;
  files_.Png("mesh\\map\\red.png", 4, 4, 0xFFFF0000);
  Shaders();
  // A red tile over the water, the camera level above it.
  LoadField({{"lid", "red.png", 1.0f, 0, 0}}, "@material lid @cull none");
  if (HasFatalFailure()) return;
  // A pool of its own under it: the frame has water in view that reads the
  // reflection, or no reflection is drawn.
  files_.Raw("mesh\\map\\pool.x", test_support::quads_model_text({{"pool", "", 0.0f, 0, 0}}));
  const char* poolText = "@material pool @water 0.06 0.02 @blend alpha";
  CXFileExtend poolExtend;
  ASSERT_TRUE(poolExtend.LoadMemory(poolText, std::strlen(poolText)));
  CFieldMap* pool = new CFieldMap();
  ASSERT_NE(pool->Load("mesh\\map\\pool.x", &poolExtend, nullptr, nullptr, false), nullptr);
  pool->Model()->Advance(0.0, pool);
  struct release_t {
    CFieldMap* map;
    ~release_t() { map->Release(); }
  } releasePool{pool};
  const D3DXVECTOR3 eye(0, 2, -6), at(0, 2, 0), up(0, 1, 0);
  app_->SetCamera(&eye, &at, &up);
  app_->SetPerspective(1.2f, 1.25f, 0.5f, 100.0f);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  FieldRenderState& state = GetFieldRenderState();
  state.featureFlags |= kFeatureReflect | kFeatureWaves;
  state.waterPlane = D3DXPLANE(0, 1, 0, 0);
  state.waterNormal = D3DXVECTOR3(0, 1, 0);
  SFieldSetting setting;
  const RECT whole{0, 0, 320, 256};
  DrawFieldMap(nullptr, &setting, &whole, map_);
  ASSERT_TRUE(state.reflect) << "the reflection target is made";
  // The camera sees the tile a little below the middle; its mirror image
  // lies three times as far down, where the reflection picture (drawn from
  // under the water and turned upside down) shows it: near the bottom.
  auto red = [](D3DCOLOR c) { return (c & 0xFFFFFF) == 0xFF0000u; };
  EXPECT_TRUE(red(BackBufferPixel(160, 160)));
  EXPECT_FALSE(red(BackBufferPixel(160, 64)));
  com_ptr<IDirect3DSurface9> level;
  ASSERT_EQ(S_OK, state.reflect->Texture2D()->GetSurfaceLevel(0, level.put()));
  const UINT size = state.reflect->surfaceWidth;
  EXPECT_TRUE(red(d3d_test::ReadSurfacePixel(device(), level.get(), size / 2, size * 7 / 8)));
  EXPECT_FALSE(red(d3d_test::ReadSurfacePixel(device(), level.get(), size / 2, size * 5 / 8)));
  EXPECT_FALSE(red(d3d_test::ReadSurfacePixel(device(), level.get(), size / 2, size / 8)));
}

TEST_F(FieldShadeDraw, ACasterDarkensTheReceiverUnderIt) {
  StartDevice(160, 120);
  if (IsSkipped()) return;
  Shaders();
  files_.Png("mesh\\map\\white.png", 4, 4, 0xFFFFFFFF);
  // A caster over the left floor tile, and a floor tile in the open (the
  // quads face the other way round from the field's culling: drawn both ways).
  // The caster receives too: the light's depth range spans the receivers.
  LoadField({{"cast", "white.png", 1.0f, 0, 0}, {"floor", "white.png", 0, 0, 0}, {"open", "white.png", 0, 4, 0}},
            "@material cast @cull none @caster 1 @receiver 1 @material floor @cull none @caster 0 @receiver 1 "
            "@material open @cull none @caster 0 @receiver 1");
  if (HasFatalFailure()) return;
  const D3DXVECTOR3 eye(2, 0.5f, -7), at(2, 0, 0), up(0, 1, 0);
  app_->SetCamera(&eye, &at, &up);
  app_->SetPerspective(0.9f, 4.0f / 3.0f, 0.5f, 100.0f);
  Light(D3DXVECTOR3(0.05f, -1, 0.02f));
  SFieldSetting setting;
  setting.shadowMapStrength = 0.6f;
  setting.shadowMapBias = 0.005f;
  // The whole back buffer (the present parameters may describe another).
  const RECT whole{0, 0, 160, 120};
  DrawFieldMap(nullptr, &setting, &whole, map_);
  ASSERT_TRUE(GetFieldRenderState().shadowMap) << "the shadow map and its effect are made";
  EXPECT_TRUE(GetFieldRenderState().normalMap) << "the shadow map needs the shared effect too";
  const int shaded = Brightness(D3DXVECTOR3(0, 0, -0.5f)), lit = Brightness(D3DXVECTOR3(4, 0, -0.5f));
  EXPECT_GT(lit, 0);
  EXPECT_LT(shaded * 100, lit * 85) << "shaded " << shaded << ", lit " << lit;
}

TEST_F(FieldShadeDraw, APocketShowsOnlyInsideItsClip) {
  // Without a stencil both fall back to not being drawn.
  const struct {
    D3DFORMAT depth;
    bool inside, outside;
  } cases[] = {{D3DFMT_D24S8, true, false}, {D3DFMT_D16, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    StartDevice(160, 120, c.depth);
    if (IsSkipped()) return;
    files_.Png("mesh\\map\\red.png", 4, 4, 0xFFFF0000);
    files_.Png("mesh\\map\\white.png", 4, 4, 0xFFFFFFFF);
    // A clip tile on the left, a pocket tile before it and one on the right,
    // seen from below (the clip is drawn with the field's culling).
    LoadField({{"clip", "white.png", 0, 0, 0}, {"in", "red.png", -0.5f, 0, 0}, {"out", "red.png", -0.5f, 4, 0}},
              "@material clip @cull none @clip @material in @cull none @poket @material out @cull none @poket");
    if (HasFatalFailure()) return;
    const D3DXVECTOR3 eye(2, -6, -4), at(2, 0, 0), up(0, 1, 0);
    app_->SetCamera(&eye, &at, &up);
    app_->SetPerspective(1.2f, 4.0f / 3.0f, 0.5f, 100.0f);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    SFieldSetting setting;
    const RECT whole{0, 0, 160, 120};
    DrawFieldMap(nullptr, &setting, &whole, map_);
    auto red = [&](const D3DXVECTOR3& world) {
      D3DXVECTOR3 s;
      D3DXMATRIX identity;
      D3DXMatrixIdentity(&identity);
      D3DVIEWPORT9 v{};
      device()->GetViewport(&v);
      D3DXVec3Project(&s, &world, &v, &app_->projection, &app_->view, &identity);
      return (BackBufferPixel(static_cast<UINT>(s.x), static_cast<UINT>(s.y)) & 0xFFFFFF) == 0xFF0000u;
    };
    EXPECT_EQ(red(D3DXVECTOR3(0, -0.5f, 0)), c.inside);
    EXPECT_EQ(red(D3DXVECTOR3(4, -0.5f, 0)), c.outside);
    TearDown();
    map_ = nullptr;
    app_ = nullptr;
  }
}

}  // namespace
