/*
 * Renders small quads on a "gl" device and compares single pixels with values worked out by hand
 * for the fixed-function stages: colour operations, texture formats, the alpha test, fog and a
 * clip plane. Most tests keep one device and loop over a table or a few modes, changing only the
 * states of the case, so whatever an earlier pass left behind in states or pixels has to be reset
 * or fully drawn over. Results that need alpha are read from an A8R8G8B8 texture target, the
 * others from the back buffer.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

struct stage_case_t {
  const char* name;
  DWORD op, arg1, arg2;
  D3DCOLOR expected;
};

// Texture 0x404040 and diffuse 0x808080 through one colour operation.
TEST(FfStage, ColorOperations) {
  // With texture 0x40 and diffuse 0x80, modulate gives 0x40 * 0x80 / 0xFF = 0x20, and the 2x and
  // 4x forms give 0x40 and 0x80. Subtract is argument 1 minus argument 2, 0x80 - 0x40; with the
  // arguments swapped it would clamp to zero. Complement gives 0xFF - 0x40 = 0xBF.
  const stage_case_t cases[] = {
      {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF202020},
      {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF404040},
      {"modulate 4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF808080},
      {"subtract", D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TEXTURE, 0xFF404040},
      {"add", D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_TEXTURE, 0xFFC0C0C0},
      {"select texture factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0xFF123456},
      {"select stage constant", D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_CONSTANT, 0xFF654321},
      {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0xFFBFBFBF},
  };
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  // All texels are equal, so the result does not depend on where or how the texture is sampled.
  IDirect3DTexture9* tex = make_texture(d, 4, 4, D3DFMT_A8R8G8B8, [](UINT, UINT) { return 0xFF404040u; });
  ASSERT_NE(tex, nullptr);
  d->SetTexture(0, tex);
  // The factor and the stage constant differ from each other and in every channel, so reading the
  // wrong one or swapping channels shows up.
  d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF123456);
  d->SetTextureStageState(0, D3DTSS_CONSTANT, 0xFF654321);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    // No clear is needed between cases: blending is off and the quad covers the whole target.
    f.quad(0, 0, 64, 64, 0xFF808080);
    EXPECT_TRUE(color_near(f.pixel(20, 20), c.expected));
  }
  // Unbound before the release, so the device does not go on using a texture the test has given
  // up.
  d->SetTexture(0, nullptr);
  tex->Release();
}

// The texel holds the raw bits in the layout of the format, not a D3DCOLOR; narrow formats use
// only the low bits.
struct format_case_t {
  const char* name;
  D3DFORMAT format;
  DWORD texel;
  D3DCOLOR expected;
};

// Each texture format samples with Direct3D's channel layout: luminance in
// red, green and blue; missing alpha reads as opaque.
TEST(FfStage, TextureFormatsSampleWithDirect3DChannels) {
  // Narrow channels widen to the full range: in A4R4G4B4, 0x80F0 splits into alpha 8, red 0, green
  // F and blue 0, which read as 0x88, 0x00, 0xFF and 0x00. In A4L4, 0x84 is alpha 8 and luminance
  // 4, giving 0x88 and 0x44 in all three colours. A8 has no colour and reads as black.
  const format_case_t cases[] = {
      {"A8R8G8B8", D3DFMT_A8R8G8B8, 0x80123456, 0x80123456},
      {"X8R8G8B8", D3DFMT_X8R8G8B8, 0x00123456, 0xFF123456},
      {"R5G6B5", D3DFMT_R5G6B5, 0xF800, 0xFFFF0000},
      {"A4R4G4B4", D3DFMT_A4R4G4B4, 0x80F0, 0x8800FF00},
      {"A1R5G5B5", D3DFMT_A1R5G5B5, 0x001F, 0x000000FF},
      {"A8", D3DFMT_A8, 0x80, 0x80000000},
      {"L8", D3DFMT_L8, 0x40, 0xFF404040},
      {"A8L8", D3DFMT_A8L8, 0x8040, 0x80404040},
      {"A4L4", D3DFMT_A4L4, 0x84, 0x88444444},
  };
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  // Sampled alpha is part of what is checked, so the target must be able to store it.
  texture_target_t target(d, 32, D3DFMT_A8R8G8B8, true);
  ASSERT_NE(target.surface, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* tex = make_texture(d, 4, 4, c.format, [&](UINT, UINT) { return c.texel; });
    ASSERT_NE(tex, nullptr);
    d->SetTexture(0, tex);
    // White vertices make the default modulate return the texel colour unchanged, and the default
    // alpha operation takes the texture's alpha.
    f.quad(0, 0, 32, 32, 0xFFFFFFFF);
    EXPECT_TRUE(color_near(f.pixel(16, 16, target.surface), c.expected));
    d->SetTexture(0, nullptr);
    tex->Release();
  }
}

struct alpha_case_t {
  DWORD func;
  BYTE alpha;
  bool drawn;
};

TEST(FfStage, AlphaTestComparesWithTheReference) {
  // The reference is 0x80, so alphas of 0x7F, 0x80 and 0x81 probe both sides of each comparison
  // and equality itself. NEVER is tried with the highest alpha and ALWAYS with the lowest, where a
  // real comparison would be likeliest to disagree.
  const alpha_case_t cases[] = {
      {D3DCMP_GREATER, 0x81, true},      {D3DCMP_GREATER, 0x80, false},    {D3DCMP_GREATEREQUAL, 0x80, true},
      {D3DCMP_GREATEREQUAL, 0x7F, false}, {D3DCMP_LESS, 0x7F, true},        {D3DCMP_EQUAL, 0x80, true},
      {D3DCMP_NOTEQUAL, 0x80, false},    {D3DCMP_NEVER, 0xFF, false},      {D3DCMP_ALWAYS, 0x00, true},
      {D3DCMP_LESSEQUAL, 0x80, true},    {D3DCMP_LESSEQUAL, 0x81, false},  {D3DCMP_GREATER, 0xFF, true},
  };
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 0x80);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "func " << c.func << " alpha " << int(c.alpha));
    // Resets the target to black, as a rejected quad would otherwise leave the white of an earlier
    // case in place.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    // The cast makes the shift unsigned; a BYTE would be promoted to int, and 0x80 << 24 does not
    // fit there as a positive value.
    f.quad(0, 0, 64, 64, static_cast<D3DCOLOR>(c.alpha) << 24 | 0x00FFFFFF);
    EXPECT_TRUE(color_near(f.pixel(32, 32), c.drawn ? 0xFFFFFFFF : 0xFF000000));
  }
}

// Pre-transformed vertices carry their own fog factor in the specular alpha.
TEST(FfStage, FogFromSpecularAlphaOfPreTransformedVertices) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetRenderState(D3DRS_FOGENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  d->SetFVF(rhw_specular_fvf);
  // Direct3D 9 puts pixel centres at whole coordinates, so -0.5 to 63.5 covers exactly pixels 0 to
  // 63.
  const float e = 63.5f;
  for (DWORD fog : {0x00u, 0x40u, 0xFFu}) {
    SCOPED_TRACE(fog);
    D3DCOLOR specular = fog << 24;
    rhw_specular_vertex_t v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFF0000, specular, 0, 0}, {e, -0.5f, 0, 1, 0xFFFF0000, specular, 1, 0},
                                  {-0.5f, e, 0, 1, 0xFFFF0000, specular, 0, 1}, {e, e, 0, 1, 0xFFFF0000, specular, 1, 1}};
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    // The factor is the share of the vertex colour that remains: 0x00 is all fog, 0xFF has none,
    // and 0x40 leaves red 0x40 with blue 0xFF - 0x40 = 0xBF.
    DWORD red = fog, blue = 0xFF - fog;
    EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF000000 | red << 16 | blue));
  }
}

// Transformed vertices: identity matrices make the view depth the vertex z.
TEST(FfStage, VertexAndTableFogAndAClipPlaneOfTransformedVertices) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  const float z = 0.25f;
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  const float start = 0.0f, end = 1.0f;
  // Render states carry only DWORDs, so a float is passed as its bit pattern; a numeric conversion
  // would turn 1.0f into the integer 1.
  d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(start));
  d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(end));
  for (D3DRENDERSTATETYPE mode : {D3DRS_FOGVERTEXMODE, D3DRS_FOGTABLEMODE}) {
    SCOPED_TRACE(mode);
    // Both modes are cleared first so that only the one under test is active. At depth 0.25 the
    // linear factor is (1 - 0.25) / (1 - 0) = 0.75, hence red 0xBF and blue 0x40 for either mode.
    d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    d->SetRenderState(mode, D3DFOG_LINEAR);
    f.clip_quad(z, 0xFFFF0000);
    EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFFBF0040));  // three quarters of the way from fog to red
  }
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // A point is kept where x * 1 + y * 0 + z * 0 + 0 is not negative. With identity matrices x = 0
  // falls in the middle of the target, so column 16 is cut and column 48 is drawn.
  const float keep_right[4] = {1, 0, 0, 0};
  d->SetClipPlane(0, keep_right);
  d->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  f.clip_quad(z, 0xFFFF0000);
  EXPECT_TRUE(color_near(f.pixel(16, 32), 0xFF000000));
  EXPECT_TRUE(color_near(f.pixel(48, 32), 0xFFFF0000));
}

// A linear fog range of no width fogs everything, wherever the depth falls.
TEST(FfStage, LinearFogWithStartAtEndFogsEverything) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  // The depth lies in front of the edge on purpose. The usual (end - z) / (end - start) would be
  // 0.25 / 0 here, and an infinite factor clamped to one would mean no fog at all, the opposite of
  // the result expected.
  const float z = 0.25f, edge = 0.5f;
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  DWORD edge_bits;
  std::memcpy(&edge_bits, &edge, 4);
  d->SetRenderState(D3DRS_FOGSTART, edge_bits);
  d->SetRenderState(D3DRS_FOGEND, edge_bits);
  for (D3DRENDERSTATETYPE mode : {D3DRS_FOGVERTEXMODE, D3DRS_FOGTABLEMODE}) {
    for (bool pretransformed : {false, true}) {
      if (pretransformed && mode == D3DRS_FOGVERTEXMODE) continue;  // no vertex fog without transforms
      SCOPED_TRACE(testing::Message() << mode << (pretransformed ? " pre-transformed" : ""));
      // The expected colour is the same in every pass, so without this clear a draw that did
      // nothing could pass on the pixels of the one before.
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
      d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
      d->SetRenderState(mode, D3DFOG_LINEAR);
      if (pretransformed) f.quad(0, 0, 64, 64, 0xFFFF0000, z);
      else f.clip_quad(z, 0xFFFF0000);
      EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF0000FF));
    }
  }
}

}  // namespace
}  // namespace host::gpu::test
