/*
 * Checks what effects draw with: float colours packed into ARGB, texture format choice, guards
 * that hold a Direct3D state for a scope, and shared effect pictures. The colour and format tests
 * are plain calls on literal values. The guards run once without a device and once on the
 * fixture's device, which the picture test uses too. That test writes a registry setting before it
 * loads and removes it at the end.
 */
#include "effect/effect_resources.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/registry_store.h"
#include "effect/effect_state_guard.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"

namespace {

using effect_test::EffectDeviceTest;

// Channels scale by 255. The added 1e-4 is about 0.03 of a step, so float error cannot drop 128 to
// 127. Premultiplying by alpha 0x80 turns 0xFF, 0x80, 0x40 into 0x80, 0x40, 0x20.
TEST(EffectColors, PackingAndPremultiplying) {
  EXPECT_EQ(0xFF800040u, ColorToARGB(128 / 255.0f + 1e-4f, 0, 64 / 255.0f + 1e-4f, 1));
  EXPECT_EQ(0x00000000u, ColorToARGB(0, 0, 0, 0));
  EXPECT_EQ(0x80804020u, PremultiplyARGB(0x80FF8040));
  EXPECT_EQ(0x00000000u, PremultiplyARGB(0x00FFFFFF));
  EXPECT_EQ(0xFFFFFFFFu, PremultiplyARGB(0xFFFFFFFF));
}

// The limit is the integer range, not 1.0: 1.5 * 255 gives 382, or 0x17E, and its low byte 0x7E is
// packed. Positive infinity stops at the largest integer, whose low byte is 0xFF, negative
// infinity at the smallest, whose low byte is 0.
TEST(EffectColors, ChannelsPastTheIntegersSaturateBeforePacking) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    float r, g, b, a;
    std::uint32_t argb;
  } cases[] = {
      {"NaN channels", nan, nan, nan, nan, 0x00000000u},
      {"infinities", inf, -inf, 0, 1, 0xFFFF0000u},
      {"huge", 1e30f, -1e30f, 0, 1, 0xFFFF0000u},
      {"in range keeps its low byte", 1.5f, 0, 0, 1, 0xFF7E0000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorToARGB(c.r, c.g, c.b, c.a), c.argb);
  }
}

TEST(EffectTextureFormats, ByDisplayAndImage) {
  struct Case {
    D3DFORMAT display, image, expected;
  };
  const Case cases[] = {
      {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},   {D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_R5G6B5},
      {D3DFMT_X1R5G5B5, D3DFMT_A8P8, D3DFMT_A1R5G5B5},     {D3DFMT_X8R8G8B8, D3DFMT_P8, D3DFMT_A8R8G8B8},
      {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, {D3DFMT_X8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT1},
      {D3DFMT_UNKNOWN, D3DFMT_A8P8, D3DFMT_A8R8G8B8},      {D3DFMT_UNKNOWN, D3DFMT_R5G6B5, D3DFMT_R5G6B5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.display << " " << c.image);
    EXPECT_EQ(c.expected, EffectTextureFormatFor(c.display, c.image));
  }
}

TEST(EffectStateGuards, WithoutADeviceNothingIsSavedOrSet) {
  SavedRenderState state(D3DRS_LIGHTING, FALSE);
  SavedSamplerState sampler(D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  SavedTextureStageState stage(D3DTSS_COLOROP, D3DTOP_MODULATE2X);
  EXPECT_FALSE(state.Saved());
  EXPECT_FALSE(sampler.Saved());
  EXPECT_FALSE(stage.Saved());
}

TEST_F(EffectDeviceTest, GuardsSetAndRestoreInReverseOrder) {
  device()->SetRenderState(D3DRS_ALPHAREF, 3);
  {
    // Both guards end with this block, inner first: it puts back 8, then outer puts back 3.
    SavedRenderState outer(D3DRS_ALPHAREF, 8);
    DWORD v = 0;
    device()->GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(8u, v);
    SavedRenderState inner(D3DRS_ALPHAREF, 9);
    device()->GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(9u, v);
  }
  DWORD v = 0;
  device()->GetRenderState(D3DRS_ALPHAREF, &v);
  EXPECT_EQ(3u, v);
}

TEST_F(EffectDeviceTest, EffectPicturesLoadReducedAndAreShared) {
  d3d_test::PictureFiles files;
  files.Png("bmp\\effect\\spark.png", 16, 16);
  ASSERT_TRUE(RegWriteDword("main", "FieldReduce", 2));
  EXPECT_EQ(4u, EffectTextureDivisor());
  D3DTexture* first = nullptr;
  ASSERT_TRUE(GetEffectTexture(&first, "spark"));
  EXPECT_EQ(1u, g_TextureDivisor);
  EXPECT_EQ(4u, first->contentWidth);
  D3DTexture* second = nullptr;
  ASSERT_TRUE(GetEffectTexture(&second, "spark"));
  EXPECT_EQ(first, second);
  // Starts non-null so that the check below proves a failed load clears the pointer.
  D3DTexture* missing = reinterpret_cast<D3DTexture*>(1);
  EXPECT_FALSE(GetEffectTexture(&missing, "nothing_here"));
  EXPECT_EQ(nullptr, missing);
  EXPECT_EQ(D3DFMT_UNKNOWN, ChooseEffectTextureFormat("nothing_here"));
  EffectResources kept;
  // Each successful request handed out its own reference to the shared texture; attach takes it
  // over without adding another.
  kept.textures.push_back(com_ptr<D3DTexture>::attach(first));
  kept.textures.push_back(com_ptr<D3DTexture>::attach(second));
  kept.Clear();
  EXPECT_TRUE(kept.textures.empty());
  RegRemoveValue(HKEY_CURRENT_USER, "main", "FieldReduce");
  EXPECT_EQ(1u, EffectTextureDivisor());
}

}  // namespace
