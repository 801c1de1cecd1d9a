/*
 * Draws flat quads through the fixed-function states of a Direct3D 9 device opened as "gl" and
 * checks how they combine with what the target already holds. Each test builds its own
 * device_fixture_t, gives the target a known colour with a clear, draws over it under the blend
 * states in question, then reads a pixel back and compares it through color_near. The tests whose
 * result depends on stored alpha draw into a texture target, because its format decides whether
 * there is any alpha to store.
 */
#include <gtest/gtest.h>

#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

struct blend_case_t {
  const char* name;
  DWORD src, dest, op;
  D3DCOLOR background, quad, expected;
};

TEST(FfBlend, FramebufferBlendModes) {
  // Each channel is source * src combined with destination * dest by op. In "alpha" the quad's
  // 0x80 is 128/255, so red becomes 0x80 and the blue behind keeps 127/255, which is 0x7F.
  // "reverse subtract" takes the source from the destination, 0x80 - 0x10 = 0x70 in red, and
  // "inverse destination" leaves 0xFF - 0x80 = 0x7F in blue.
  const blend_case_t cases[] = {
      {"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0xFF0000FF, 0x80FF0000, 0xFF80007F},
      {"additive", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF204060, 0xFF102030, 0xFF306090},
      {"reverse subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0xFF80A0C0, 0xFF102030, 0xFF708090},
      {"multiply", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0xFF80FF40, 0xFF808080, 0xFF408020},
      {"inverse destination", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xFF00FF80, 0xFFFFFFFF,
       0xFFFF007F},
  };
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is an input of the blend, so without this clear the result of the previous case
    // would be the destination of the next.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, c.background, 1.0f, 0);
    d->SetRenderState(D3DRS_SRCBLEND, c.src);
    d->SetRenderState(D3DRS_DESTBLEND, c.dest);
    d->SetRenderState(D3DRS_BLENDOP, c.op);
    ASSERT_EQ(f.quad(0, 0, 64, 64, c.quad), D3D_OK);
    EXPECT_TRUE(color_near(f.pixel(32, 32), c.expected));
  }
}

// A multiply blend that fades with the vertex alpha: the second stage moves
// the colour toward the white texture factor as alpha falls, so a
// transparent quad multiplies by white and leaves the target alone.
TEST(FfBlend, MultiplyFadesThroughBlendCurrentAlphaAndTextureFactor) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
  d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  // Stage 0 hands on the vertex colour and alpha untouched, since stage 1 reads both its colour
  // and its blend weight from the current value.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  // Gives current * alpha + factor * (1 - alpha). At alpha 0x80 black and white mix to 0x7F, and
  // the multiply then takes the target from 0xC0 to 0xC0 * 0x7F / 0xFF, about 0x60.
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC0C0C0, 1.0f, 0);
  f.quad(0, 0, 32, 64, 0xFF000000);  // opaque black: multiplies by black
  f.quad(32, 0, 64, 64, 0x80000000);  // half: multiplies by mid grey
  EXPECT_TRUE(color_near(f.pixel(16, 32), 0xFF000000));
  EXPECT_TRUE(color_near(f.pixel(48, 32), 0xFF606060, 2));
}

// Colour blends with one and zero, so the quad replaces it; alpha blends with zero and one, so the
// cleared 0x40 stays. If alpha followed the colour factors, the quad's 0xFF would be read back.
TEST(FfBlend, SeparateAlphaBlendKeepsItsOwnFactors) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  texture_target_t target(d, 64, D3DFMT_A8R8G8B8, true);
  ASSERT_NE(target.surface, nullptr);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40102030, 1.0f, 0);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
  d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
  f.quad(0, 0, 64, 64, 0xFF808080);
  EXPECT_TRUE(color_near(f.pixel(10, 10, target.surface), 0x40808080));
}


// A target without alpha reads as opaque: destination alpha is one there,
// and the stored alpha of a target with it counts.
TEST(FfBlend, DestinationAlphaOfATargetWithoutAlphaIsOne) {
  struct dest_alpha_case_t {
    const char* name;
    D3DFORMAT format;
    DWORD src, dest;
    D3DCOLOR expected;
  };
  // Opaque green is drawn over red of alpha zero. Where destination alpha reads as one, DESTALPHA
  // as the source factor takes all the green and INVDESTALPHA keeps all the red; with a stored
  // zero the two outcomes swap. The third case ends with alpha zero because alpha goes through the
  // same factors: 0xFF * 0 + 0 * 1.
  const dest_alpha_case_t cases[] = {
      {"no alpha, destination alpha", D3DFMT_X8R8G8B8, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, 0xFF00FF00},
      {"no alpha, inverse destination alpha", D3DFMT_X8R8G8B8, D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA,
       0xFFFF0000},
      {"alpha, destination alpha", D3DFMT_A8R8G8B8, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, 0x00FF0000},
      {"alpha, inverse destination alpha", D3DFMT_A8R8G8B8, D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, 0xFF00FF00},
  };
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    texture_target_t target(d, 64, c.format, true);
    ASSERT_NE(target.surface, nullptr);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);  // alpha zero, kept only where there is alpha
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, c.src);
    d->SetRenderState(D3DRS_DESTBLEND, c.dest);
    ASSERT_EQ(f.quad(0, 0, 64, 64, 0xFF00FF00), D3D_OK);
    EXPECT_TRUE(color_near(f.pixel(32, 32, target.surface), c.expected));
  }
}

}  // namespace
}  // namespace host::gpu::test
