// The field's targets: their sizes for a back buffer and the settings, what
// a definition and the device ask to be made or released, and the glare
// draws.
#include <gtest/gtest.h>

#include <string>

#include "base/registry_store.h"
#include "field/field_definition.h"
#include "field/field_map.h"
#include "field/field_targets.h"
#include "field/frame_draw.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

TEST(FieldTargets, SizesFollowTheBackBufferAndTheSettings) {
  struct Case {
    const char* name;
    UINT width, height;
    std::int32_t level, reduce;
    UINT largest;
    FieldTargetSizes expected;  // base, reflect, under, glare, shadow
  } cases[] = {
      {"1280x720", 1280, 720, 1, 0, 4096, {1024, 256, 512, 128, 1024}},
      {"reduced once", 1280, 720, 1, 1, 4096, {1024, 128, 256, 64, 512}},
      {"level 2", 1280, 720, 2, 0, 4096, {1024, 512, 1024, 128, 1024}},
      {"small buffer", 200, 150, 1, 0, 4096, {256, 64, 128, 32, 256}},
      {"level beyond any texture", 1280, 720, 40, 0, 4096, {1024, 4096, 4096, 128, 1024}},
      {"reduced to nothing", 1280, 720, 1, 99, 4096, {1024, 1, 1, 1, 1}},
      {"a small device", 1280, 720, 1, 0, 512, {1024, 256, 512, 128, 512}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldTargetSizes s = ComputeFieldTargetSizes(c.width, c.height, c.level, c.reduce, c.largest);
    EXPECT_EQ(s.base, c.expected.base);
    EXPECT_EQ(s.reflect, c.expected.reflect);
    EXPECT_EQ(s.under, c.expected.under);
    EXPECT_EQ(s.glare, c.expected.glare);
    EXPECT_EQ(s.shadow, c.expected.shadow);
  }
}

TEST(FieldTargets, GlareDrawsSpreadByDirectionAndStep) {
  SFieldSetting s;
  s.glareCount1 = 4;
  s.glareCount2 = 2;
  s.glareValue1 = 0.8f;   // intensity: 0.1 a draw
  s.glareValue3 = 0.1f;   // spread
  const RECT rect{0, 0, 1280, 720};
  const std::vector<GlareQuad> streaks = FieldGlareQuads(s, rect, 1280, 720);
  ASSERT_EQ(streaks.size(), 8u);
  for (const GlareQuad& q : streaks) EXPECT_EQ(q.color, 0xFF1A1A1Au);
  // The first direction (45 degrees), second step: right and bottom move out.
  EXPECT_NEAR(streaks[1].rect[2], 1280 + 128 * 0.70710678, 1e-3);
  EXPECT_NEAR(streaks[1].rect[3], 720 + 72 * 0.70710678, 1e-3);
  EXPECT_EQ(streaks[1].rect[0], 0.0f);
  // One direction is a halo: rings grown on every side.
  s.glareCount1 = 1;
  const std::vector<GlareQuad> halo = FieldGlareQuads(s, rect, 1280, 720);
  ASSERT_EQ(halo.size(), 2u);
  EXPECT_FLOAT_EQ(halo[1].rect[0], -64.0f);
  EXPECT_FLOAT_EQ(halo[1].rect[3], 756.0f);
  EXPECT_EQ(halo[0].color, 0xFF666666u);
  // Counts from a file are capped.
  s.glareCount1 = 100000;
  s.glareCount2 = 100000;
  EXPECT_EQ(FieldGlareQuads(s, rect, 1280, 720).size(), 64u * 64u);
}

class FieldTargetsOnDevice : public d3d_test::DeviceTest {
 protected:
  void TearDown() override {
    ReleaseFieldTargets();
    GetFieldRenderState().featureFlags = 0;
    for (const char* name : {"GlareEnable", "ReflectLevel", "ShaderEnable"})
      RegRemoveValue(HKEY_CURRENT_USER, "main", name);
    DeviceTest::TearDown();
  }
};

TEST_F(FieldTargetsOnDevice, TargetsAreMadeAsAskedAndReleasedWhenNoLongerAsked) {
  FieldRenderState& state = GetFieldRenderState();
  state.featureFlags = 0x3b000000u | kFeatureReflect | kFeatureWaves | kFeaturePocket | kFeatureClip;
  SFieldSetting s;
  s.glareCount1 = 4;
  s.glareCount2 = 2;
  PrepareFieldTargets(&s, nullptr);
  ASSERT_TRUE(state.scene && state.glare);
  EXPECT_EQ(state.scene->surfaceWidth, g_PresentParameters.BackBufferWidth);
  ASSERT_TRUE(state.reflect && state.under);
  EXPECT_EQ(state.reflect->name, "REFLECT");
  EXPECT_EQ(state.under->surfaceWidth, 2 * state.reflect->surfaceWidth);
  // A depth buffer without stencil draws no pocket or clip subset.
  if (!g_PresentParameters.EnableAutoDepthStencil || g_PresentParameters.AutoDepthStencilFormat != D3DFMT_D24S8) {
    EXPECT_EQ(state.featureFlags & (kFeaturePocket | kFeatureClip), 0u);
  }
  // No shadow-map strength: no shadow map, and its bits go.
  EXPECT_EQ(state.shadowMap, nullptr);
  EXPECT_EQ(state.featureFlags & (kFeatureShadowMap | kFeatureShadowReceive), 0u);

  // A definition without glare, and reflections turned off in the settings.
  s.glareCount2 = 0;
  ASSERT_TRUE(RegWriteDword("main", "ReflectLevel", 0));
  PrepareFieldTargets(&s, nullptr);
  EXPECT_FALSE(state.scene || state.glare || state.reflect || state.under);
  EXPECT_EQ(state.featureFlags & kFeatureGlare, 0u);

  // Shaders off: the passes that need them are off for good.
  state.featureFlags |= kFeatureReflect | kFeatureNormalMap | kFeatureWaves;
  ASSERT_TRUE(RegWriteDword("main", "ShaderEnable", 0));
  PrepareFieldTargets(&s, nullptr);
  EXPECT_EQ(state.featureFlags & (kFeatureReflect | kFeatureNormalMap | kFeatureWaves), 0u);
  EXPECT_EQ(g_TextureDivisor, 1u);
}

}  // namespace
