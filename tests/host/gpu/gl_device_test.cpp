#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/image/d3dx_image.h"
#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

IDirect3DSurface9* back_buffer(IDirect3DDevice9* d) {
  IDirect3DSurface9* s = nullptr;
  d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s);
  return s;
}

TEST(GlDevice, ClearsAndDrawsAPreTransformedQuad) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  EXPECT_STREQ(backend_name(f.device), "gl");
  ASSERT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(5, 5), 0xFFFF0000));
  ASSERT_EQ(f.quad(16, 16, 48, 48, 0xFF00FF00), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF00FF00));
  EXPECT_TRUE(color_near(f.pixel(5, 5), 0xFFFF0000));
  D3DRECT r = {0, 0, 8, 8};
  ASSERT_EQ(f.device->Clear(1, &r, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(7, 7), 0xFF0000FF));
  EXPECT_TRUE(color_near(f.pixel(8, 8), 0xFFFF0000));
  EXPECT_EQ(f.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The frame stays readable after it was shown.
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF00FF00));
}

// A quad shifted by half a pixel maps each texel onto exactly one pixel, even
// with linear filtering: no blur and no lost edge.
TEST(GlDevice, PreTransformedQuadsHitDirect3DPixelCentres) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  auto texel = [](UINT x, UINT y) { return 0xFF000000u | (x * 60) << 16 | (y * 60) << 8 | 0x40; };
  IDirect3DTexture9* tex = make_texture(d, 4, 4, D3DFMT_A8R8G8B8, texel);
  d->SetTexture(0, tex);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  f.quad(8, 8, 12, 12, 0xFFFFFFFF);
  auto image = f.read();
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 4; ++x) EXPECT_TRUE(color_near(image[(8 + y) * 64 + 8 + x], texel(x, y))) << x << "," << y;
  EXPECT_EQ(image[7 * 64 + 8], 0xFF000000u);
  EXPECT_EQ(image[8 * 64 + 12], 0xFF000000u);
  EXPECT_EQ(image[12 * 64 + 8], 0xFF000000u);
  d->SetTexture(0, nullptr);
  tex->Release();
}

// Direct3D culls counter-clockwise triangles by default, on the back buffer
// and in a texture target alike, pre-transformed or not.
TEST(GlDevice, CullingSurvivesTheFlips) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  texture_target_t target(d, 64, D3DFMT_X8R8G8B8, false);
  ASSERT_NE(target.surface, nullptr);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  for (IDirect3DSurface9* rt : {static_cast<IDirect3DSurface9*>(nullptr), target.surface}) {
    SCOPED_TRACE(rt ? "texture target" : "back buffer");
    if (rt) d->SetRenderTarget(0, rt);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Clockwise on screen (y down): left half, drawn.
    rhw_vertex_t cw[3] = {{0, 0, 0, 1, 0xFFFF0000, 0, 0}, {32, 0, 0, 1, 0xFFFF0000, 0, 0},
                          {0, 64, 0, 1, 0xFFFF0000, 0, 0}};
    rhw_vertex_t ccw[3] = {{64, 64, 0, 1, 0xFF00FF00, 0, 0}, {64, 0, 0, 1, 0xFF00FF00, 0, 0},
                           {40, 64, 0, 1, 0xFF00FF00, 0, 0}};
    d->SetFVF(rhw_fvf);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof cw[0]);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof ccw[0]);
    // Transformed: identity matrices, so positions are clip space with y up.
    struct xyz_t {
      float x, y, z;
      D3DCOLOR c;
    };
    xyz_t top_left_cw[3] = {{-1, 1, 0.5f, 0xFF0000FF}, {0, 1, 0.5f, 0xFF0000FF}, {-1, 0.5f, 0.5f, 0xFF0000FF}};
    d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, top_left_cw, sizeof top_left_cw[0]);
    auto image = f.read(rt);
    EXPECT_TRUE(color_near(image[40 * 64 + 4], 0xFFFF0000));
    EXPECT_TRUE(color_near(image[60 * 64 + 60], 0xFF000000));
    EXPECT_TRUE(color_near(image[2 * 64 + 4], 0xFF0000FF));  // top rows, not bottom
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetFVF(rhw_fvf);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof ccw[0]);
    EXPECT_TRUE(color_near(f.pixel(60, 60, rt), 0xFF00FF00));
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  }
}

// What is drawn at the top of a texture target is at the top when the
// texture is drawn, read back, or copied with StretchRect.
TEST(GlDevice, RenderToTextureKeepsTopLeftOriginThroughCopies) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  texture_target_t target(d, 64, D3DFMT_A8R8G8B8, true);
  ASSERT_NE(target.surface, nullptr);
  IDirect3DSurface9* surface = target.surface;
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  f.quad(0, 0, 64, 32, 0xFFFF0000);
  EXPECT_TRUE(color_near(f.pixel(10, 10, surface), 0xFFFF0000));
  EXPECT_TRUE(color_near(f.pixel(10, 50, surface), 0xFF0000FF));

  target.restore_back_buffer();
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->SetTexture(0, target.texture);
  f.quad(0, 0, 64, 64, 0xFFFFFFFF);
  d->SetTexture(0, nullptr);
  EXPECT_TRUE(color_near(f.pixel(32, 10), 0xFFFF0000));
  EXPECT_TRUE(color_near(f.pixel(32, 50), 0xFF0000FF));

  // Back buffer to a half-size target, then one quarter into a corner.
  IDirect3DSurface9* half = nullptr;
  ASSERT_EQ(d->CreateRenderTarget(32, 32, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &half, nullptr), D3D_OK);
  IDirect3DSurface9* back = back_buffer(d);
  ASSERT_EQ(d->StretchRect(back, nullptr, half, nullptr, D3DTEXF_POINT), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(16, 4, half), 0xFFFF0000));
  EXPECT_TRUE(color_near(f.pixel(16, 28, half), 0xFF0000FF));
  RECT from = {0, 0, 32, 32}, to = {32, 32, 64, 64};
  ASSERT_EQ(d->StretchRect(back, &from, surface, &to, D3DTEXF_LINEAR), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(48, 40, surface), 0xFFFF0000));
  EXPECT_TRUE(color_near(f.pixel(10, 50, surface), 0xFF0000FF));
  back->Release();
  half->Release();
}

// Frames of flat pictures leave the depth buffer unmade; the first clear or
// draw that uses depth or stencil makes it, and it then tests as it would
// have from the start.
TEST(GlDevice, DepthMadeAtItsFirstUseTestsAsFromTheStart) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  f.quad(0, 0, 64, 64, 0xFF0000FF, 0.9f);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  // The first use a draw writing depth (right half), then a clear (left half).
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  f.quad(32, 0, 64, 64, 0xFF0000FF, 0.5f);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  D3DRECT left = {0, 0, 32, 64};
  ASSERT_EQ(d->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
  f.quad(0, 0, 64, 64, 0xFFFF0000, 0.7f);  // behind both halves
  f.quad(0, 0, 64, 32, 0xFF00FF00, 0.3f);  // in front of both
  for (UINT x : {8u, 40u}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(color_near(f.pixel(x, 10), 0xFF00FF00));
    EXPECT_TRUE(color_near(f.pixel(x, 50), 0xFF0000FF));
  }
}

// A frame drawn on the back end is saved from its own texels a band of rows
// at a time: each file is the one its CPU copy gives, rows and columns in place.
TEST(GlDevice, AFrameSavesAsItsCpuCopyDoes) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  for (UINT y = 0; y < 64; y += 3) f.quad(0, static_cast<float>(y), 64, static_cast<float>(y + 3), 0xFF000000 | y * 0x030507);
  f.quad(20, 0, 23, 64, 0xFFFFFFFF);
  IDirect3DSurface9* back = back_buffer(d);
  const RECT area = {3, 5, 61, 60};  // two bands of rows, the second short
  for (D3DXIMAGE_FILEFORMAT format : {D3DXIFF_BMP, D3DXIFF_PNG}) {
    SCOPED_TRACE(format);
    std::vector<std::uint8_t> banded, copied;
    ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(banded, format, back, nullptr, &area), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);  // makes the CPU copy
    back->UnlockRect();
    ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(copied, format, back, nullptr, &area), D3D_OK);
    EXPECT_EQ(banded, copied);
    f.quad(0, 0, 1, 1, 0xFF000000);  // drawn again: the back end's texels are the latest once more
  }
  back->Release();
}

TEST(GlDevice, StencilIncrementMarksOverlaps) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  f.quad(0, 0, 40, 64, 0xFFFFFFFF);
  f.quad(24, 0, 64, 64, 0xFFFFFFFF);
  // Only bit 1 may change: incrementing 1 gives 2, and the masked write keeps bit 0, so 3.
  d->SetRenderState(D3DRS_STENCILWRITEMASK, 0x2);
  f.quad(0, 0, 8, 64, 0xFFFFFFFF);
  d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFF);
  d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  d->SetRenderState(D3DRS_STENCILREF, 2);
  f.quad(0, 0, 64, 64, 0xFFFFFFFF);
  d->SetRenderState(D3DRS_STENCILREF, 3);
  f.quad(0, 0, 64, 64, 0xFF00FF00);
  auto image = f.read();
  EXPECT_TRUE(color_near(image[32 * 64 + 4], 0xFF00FF00));   // masked third pass
  EXPECT_TRUE(color_near(image[32 * 64 + 16], 0xFF000000));  // one pass
  EXPECT_TRUE(color_near(image[32 * 64 + 32], 0xFFFFFFFF));  // two passes
  EXPECT_TRUE(color_near(image[32 * 64 + 50], 0xFF000000));
}

// A lit square facing the camera: its colour is the material lit by a
// directional and a point light plus the ambient term.
TEST(GlDevice, LitMeshWithDirectionalAndPointLights) {
  struct mesh_vertex_t {
    float x, y, z, nx, ny, nz, u, v, tx, ty, tz, bx, by, bz;
  };
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
      {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
      {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
      D3DDECL_END()};
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), D3D_OK);
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(4 * sizeof(mesh_vertex_t), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  ASSERT_EQ(d->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  mesh_vertex_t quad[4] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1, 0, 0, 1, 0, 0, 0, 1, 0},
                           {0.5f, 0.5f, 0.5f, 0, 0, -1, 1, 0, 1, 0, 0, 0, 1, 0},
                           {-0.5f, -0.5f, 0.5f, 0, 0, -1, 0, 1, 1, 0, 0, 0, 1, 0},
                           {0.5f, -0.5f, 0.5f, 0, 0, -1, 1, 1, 1, 0, 0, 0, 1, 0}};
  WORD indices[6] = {0, 1, 2, 2, 1, 3};
  void* p = nullptr;
  vb->Lock(0, 0, &p, D3DLOCK_DISCARD);
  std::memcpy(p, quad, sizeof quad);
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, indices, sizeof indices);
  ib->Unlock();
  d->SetVertexDeclaration(decl);
  d->SetStreamSource(0, vb, 0, sizeof(mesh_vertex_t));
  d->SetIndices(ib);
  D3DMATERIAL9 m{};
  m.Diffuse = {1, 1, 1, 1};
  m.Ambient = {1, 1, 1, 1};
  d->SetMaterial(&m);
  d->SetRenderState(D3DRS_AMBIENT, 0x00202020);
  D3DLIGHT9 dir{};
  dir.Type = D3DLIGHT_DIRECTIONAL;
  dir.Diffuse = {0.5f, 0.25f, 0.0f, 1};
  dir.Direction = {0, 0, 1};
  D3DLIGHT9 point{};
  point.Type = D3DLIGHT_POINT;
  point.Diffuse = {0.0f, 0.0f, 1.0f, 1};
  point.Position = {0, 0, -1};
  point.Range = 10;
  point.Attenuation1 = 1;
  d->SetLight(0, &dir);
  d->SetLight(1, &point);
  struct light_case_t {
    const char* name;
    BOOL directional, point;
    D3DCOLOR expected;
  };
  // Every corner is 1.5 in front of the point light and sqrt(0.5) off axis,
  // so the point term is 1.5 / 2.75 everywhere: 139 of 255.
  const light_case_t cases[] = {
      {"ambient only", FALSE, FALSE, 0xFF202020},
      {"directional", TRUE, FALSE, 0xFFA06020},
      {"point", FALSE, TRUE, 0xFF2020AB},
      {"both", TRUE, TRUE, 0xFFA060AB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d->LightEnable(0, c.directional);
    d->LightEnable(1, c.point);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_TRUE(color_near(f.pixel(32, 32), c.expected, 2));
    EXPECT_TRUE(color_near(f.pixel(2, 2), 0xFF000000));
  }
  d->SetStreamSource(0, nullptr, 0, 0);
  d->SetIndices(nullptr);
  d->SetVertexDeclaration(nullptr);
  vb->Release();
  ib->Release();
  decl->Release();
}

// Points, fans and indexed caller-memory draws, and a texture transform that
// scrolls transformed texture coordinates by its third row.
TEST(GlDevice, PrimitiveKindsAndTextureTransforms) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->SetFVF(rhw_fvf);
  rhw_vertex_t points[2] = {{3, 3, 0, 1, 0xFFFF0000, 0, 0}, {60, 5, 0, 1, 0xFF00FF00, 0, 0}};
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof points[0]), D3D_OK);
  rhw_vertex_t fan[4] = {{15.5f, 15.5f, 0, 1, 0xFF0000FF, 0, 0}, {31.5f, 15.5f, 0, 1, 0xFF0000FF, 0, 0},
                         {31.5f, 31.5f, 0, 1, 0xFF0000FF, 0, 0}, {15.5f, 31.5f, 0, 1, 0xFF0000FF, 0, 0}};
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof fan[0]), D3D_OK);
  rhw_vertex_t square[4] = {{39.5f, 39.5f, 0, 1, 0xFFFFFF00, 0, 0}, {55.5f, 39.5f, 0, 1, 0xFFFFFF00, 0, 0},
                            {39.5f, 55.5f, 0, 1, 0xFFFFFF00, 0, 0}, {55.5f, 55.5f, 0, 1, 0xFFFFFF00, 0, 0}};
  const WORD indices[6] = {0, 1, 2, 2, 1, 3};
  ASSERT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, square, sizeof square[0]),
            D3D_OK);
  auto image = f.read();
  EXPECT_TRUE(color_near(image[3 * 64 + 3], 0xFFFF0000));
  EXPECT_TRUE(color_near(image[5 * 64 + 60], 0xFF00FF00));
  EXPECT_TRUE(color_near(image[4 * 64 + 4], 0xFF000000));
  EXPECT_TRUE(color_near(image[20 * 64 + 20], 0xFF0000FF));
  EXPECT_TRUE(color_near(image[48 * 64 + 48], 0xFFFFFF00));

  // Left half red, right half green; shifting u by one half shows the green
  // half where the red one was.
  IDirect3DTexture9* tex = make_texture(d, 2, 1, D3DFMT_A8R8G8B8, [](UINT x, UINT) {
    return x == 0 ? 0xFFFF0000u : 0xFF00FF00u;
  });
  d->SetTexture(0, tex);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DMATRIX scroll = {{{1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1}}};
  d->SetTransform(D3DTS_TEXTURE0, &scroll);
  struct xyz_uv_t {
    float x, y, z, u, v;
  };
  xyz_uv_t strip[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
  d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  for (DWORD flags : {DWORD{D3DTTFF_DISABLE}, DWORD{D3DTTFF_COUNT2}}) {
    SCOPED_TRACE(flags);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]);
    EXPECT_TRUE(color_near(f.pixel(8, 32), flags ? 0xFF00FF00 : 0xFFFF0000));
    EXPECT_TRUE(color_near(f.pixel(56, 32), flags ? 0xFFFF0000 : 0xFF00FF00));
  }

  // Projected without a count divides by the last coordinate the vertex
  // gives: u runs to 1 instead of 2, so no wrap brings red back at 40.
  const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
  d->SetTransform(D3DTS_TEXTURE0, &identity);
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
  const float q = 2.0f;
  const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};  // x, y, u, v
  for (UINT size : {3u, 4u}) {
    SCOPED_TRACE(size);
    std::vector<float> v;
    for (const auto& c : corners) {
      v.insert(v.end(), {c[0], c[1], 0.5f, c[2] * q, c[3] * q});
      if (size == 4) v.push_back(0.0f);
      v.push_back(q);
    }
    d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1 | (size == 3 ? D3DFVF_TEXCOORDSIZE3(0) : D3DFVF_TEXCOORDSIZE4(0)));
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), (3 + size) * sizeof(float)), D3D_OK);
    EXPECT_TRUE(color_near(f.pixel(24, 32), 0xFFFF0000));
    EXPECT_TRUE(color_near(f.pixel(40, 32), 0xFF00FF00));
  }
  d->SetTexture(0, nullptr);
  tex->Release();
}

TEST(GlDevice, CubeFacesAndMipLevelsAreSampled) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);

  // A texture whose second level is green: a quad at half size samples it.
  IDirect3DTexture9* mipped = nullptr;
  ASSERT_EQ(d->CreateTexture(64, 64, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mipped, nullptr), D3D_OK);
  for (UINT level = 0; level < 2; ++level) {
    D3DLOCKED_RECT lr;
    mipped->LockRect(level, &lr, nullptr, 0);
    UINT size = 64 >> level;
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x)
        static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = level ? 0xFF00FF00 : 0xFFFF0000;
    mipped->UnlockRect(level);
  }
  d->SetTexture(0, mipped);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  f.quad(0, 0, 32, 32, 0xFFFFFFFF);
  EXPECT_TRUE(color_near(f.pixel(16, 16), 0xFF00FF00));
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  f.quad(0, 0, 32, 32, 0xFFFFFFFF);
  EXPECT_TRUE(color_near(f.pixel(16, 16), 0xFFFF0000));

  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(d->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  const D3DCOLOR faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (UINT face = 0; face < 6; ++face) {
    D3DLOCKED_RECT lr;
    cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &lr, nullptr, 0);
    for (UINT i = 0; i < 16; ++i) static_cast<DWORD*>(lr.pBits)[(i / 4) * lr.Pitch / 4 + i % 4] = faces[face];
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
  }
  d->SetTexture(0, cube);
  struct xyz_uvw_t {
    float x, y, z, u, v, w;
  };
  const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  for (UINT face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    const float* n = directions[face];
    xyz_uvw_t strip[4] = {{-1, 1, 0.5f, n[0], n[1], n[2]}, {1, 1, 0.5f, n[0], n[1], n[2]},
                          {-1, -1, 0.5f, n[0], n[1], n[2]}, {1, -1, 0.5f, n[0], n[1], n[2]}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]);
    EXPECT_TRUE(color_near(f.pixel(32, 32), faces[face]));
  }
  d->SetTexture(0, nullptr);
  cube->Release();
  mipped->Release();
}

// A worker may fill a vertex buffer (mesh skinning); its data reaches the
// GPU at the next draw on the main thread.
TEST(GlDevice, VertexBufferWrittenOnAWorkerThreadIsDrawn) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(4 * sizeof(rhw_color_vertex_t), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                  rhw_color_fvf, D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  auto fill = [vb](D3DCOLOR c) {
    rhw_color_vertex_t* v = nullptr;
    vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD);
    const float e = 63.5f;
    v[0] = {-0.5f, -0.5f, 0, 1, c};
    v[1] = {e, -0.5f, 0, 1, c};
    v[2] = {-0.5f, e, 0, 1, c};
    v[3] = {e, e, 0, 1, c};
    vb->Unlock();
  };
  fill(0xFFFF0000);
  d->SetFVF(rhw_color_fvf);
  d->SetStreamSource(0, vb, 0, sizeof(rhw_color_vertex_t));
  ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFFFF0000));
  std::thread worker(fill, 0xFF00FF00);
  worker.join();
  ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF00FF00));
  EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);  // past the end
  d->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
}

// Pre-transformed quads beyond depth 0..1 are clipped only where depth is
// tested and clipping is on.
TEST(GlDevice, PreTransformedDepthClipsOnlyWhereDepthIsTested) {
  struct clip_case_t {
    const char* name;
    bool depth_buffer;
    DWORD zenable, clipping;
    float z;
    bool drawn;
  };
  const clip_case_t cases[] = {
      {"no depth buffer, behind", false, D3DZB_TRUE, TRUE, 1.5f, true},
      {"no depth buffer, in front", false, D3DZB_TRUE, TRUE, -0.5f, true},
      {"depth off, behind", true, D3DZB_FALSE, TRUE, 1.5f, true},
      {"depth off, in front", true, D3DZB_FALSE, TRUE, -0.5f, true},
      {"depth tested", true, D3DZB_TRUE, TRUE, 1.5f, false},
      {"depth tested, inside", true, D3DZB_TRUE, TRUE, 0.5f, true},
      {"clipping off", true, D3DZB_TRUE, FALSE, 1.5f, true},
  };
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(d->GetDepthStencilSurface(&depth), D3D_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d->SetDepthStencilSurface(depth);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->SetDepthStencilSurface(c.depth_buffer ? depth : nullptr);
    d->SetRenderState(D3DRS_ZENABLE, c.zenable);
    d->SetRenderState(D3DRS_CLIPPING, c.clipping);
    f.quad(0, 0, 64, 64, 0xFF00FF00, c.z);
    EXPECT_TRUE(color_near(f.pixel(32, 32), c.drawn ? 0xFF00FF00 : 0xFF000000));
  }
  d->SetDepthStencilSurface(depth);
  depth->Release();
}

// A viewport past the target draws the part on it; a reversed depth range
// maps near to far.
TEST(GlDevice, ViewportsPastTheTargetAndReversedDepthRangesDraw) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  D3DVIEWPORT9 past = {32, 32, 64, 64, 0.0f, 1.0f};
  ASSERT_EQ(d->SetViewport(&past), D3D_OK);
  ASSERT_EQ(f.clip_quad(0.5f, 0xFFFF0000), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(40, 40), 0xFFFF0000));
  EXPECT_TRUE(color_near(f.pixel(63, 63), 0xFFFF0000));
  EXPECT_TRUE(color_near(f.pixel(16, 16), 0xFF000000));
  EXPECT_TRUE(color_near(f.pixel(40, 16), 0xFF000000));

  D3DVIEWPORT9 reversed = {0, 0, 64, 64, 1.0f, 0.0f};
  ASSERT_EQ(d->SetViewport(&reversed), D3D_OK);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0);
  f.clip_quad(0.1f, 0xFFFF0000);  // depth 0.9: behind what was cleared
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF000000));
  f.clip_quad(0.9f, 0xFF00FF00);  // depth 0.1: in front
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF00FF00));
}

// In two-sided mode counter-clockwise triangles take the CCW stencil states;
// otherwise both windings take the same ones.
TEST(GlDevice, TwoSidedStencilGivesCounterClockwiseTrianglesTheirOwnStates) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  rhw_vertex_t cw[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {32, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {0, 64, 0, 1, 0xFFFFFFFF, 0, 0}};
  rhw_vertex_t ccw[3] = {{64, 64, 0, 1, 0xFFFFFFFF, 0, 0}, {64, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                         {40, 64, 0, 1, 0xFFFFFFFF, 0, 0}};
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_STENCILREF, 1);
  d->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
  d->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
  for (BOOL two_sided : {TRUE, FALSE}) {
    SCOPED_TRACE(two_sided);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, two_sided);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    d->SetFVF(rhw_fvf);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof cw[0]);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof ccw[0]);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    f.quad(0, 0, 64, 64, 0xFF00FF00);
    EXPECT_TRUE(color_near(f.pixel(4, 40), 0xFF00FF00));
    EXPECT_TRUE(color_near(f.pixel(60, 60), two_sided ? 0xFF000000 : 0xFF00FF00));
    EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF000000));
  }
}

// A clear of depth or stencil to the value the whole surface already holds
// makes no GL clear; one after a draw that may have written them, or after a
// clear of only part of the surface, does, and tests as cleared.
TEST(GlDevice, DepthAndStencilClearsToWhatTheyHoldAreLeftOut) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  constexpr DWORD depth_stencil = D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | depth_stencil, 0xFF000000, 1.0f, 0), D3D_OK);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  auto gl_clears = [&](auto&& calls) {
    x::raw_frame_t raw;
    raw.begin_record();
    calls();
    f.quad(0, 0, 1, 1, 0xFF000000, 0.9f);  // something to replay
    const char* why = "";
    EXPECT_TRUE(raw.end_record(&why)) << why;
    return raw.counts().clears;
  };
  // Depth is tested and stencil enabled throughout, neither written unless a
  // step says so.
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
  d->SetRenderState(D3DRS_STENCILREF, 7);
  struct step_t {
    const char* what;
    D3DRENDERSTATETYPE state;  // set for the draw before the clear, then back to `normal`
    DWORD value, normal;
    DWORD flags;
    int expected_clears;
  };
  const step_t steps[] = {
      {"neither written", D3DRS_ZWRITEENABLE, FALSE, FALSE, depth_stencil, 0},
      {"depth written", D3DRS_ZWRITEENABLE, TRUE, FALSE, D3DCLEAR_ZBUFFER, 1},
      {"depth written, stencil cleared", D3DRS_ZWRITEENABLE, TRUE, FALSE, D3DCLEAR_STENCIL, 0},
      {"stencil replaced", D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE, D3DSTENCILOP_KEEP, D3DCLEAR_STENCIL, 1},
      {"stencil of counter-clockwise faces", D3DRS_CCW_STENCILPASS, D3DSTENCILOP_INCR, D3DSTENCILOP_KEEP,
       D3DCLEAR_STENCIL, 1},
      {"stencil write mask empty", D3DRS_STENCILWRITEMASK, 0, 0xFF, D3DCLEAR_STENCIL, 0},
  };
  for (const step_t& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(d->Clear(0, nullptr, depth_stencil, 0, 1.0f, 0), D3D_OK);
    d->SetRenderState(step.state, step.value);
    if (step.state == D3DRS_STENCILWRITEMASK) d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    f.quad(0, 0, 64, 64, 0xFF0000FF, 0.5f);
    d->SetRenderState(step.state, step.normal);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    EXPECT_EQ(gl_clears([&] { d->Clear(0, nullptr, step.flags, 0, 1.0f, 0); }), step.expected_clears);
  }
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
  // Part of the surface cleared: the rest holds what the draw left, so the
  // next whole clear is made, even to the same value.
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  f.quad(0, 0, 64, 64, 0xFF0000FF, 0.5f);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  const D3DRECT left = {0, 0, 32, 64};
  EXPECT_EQ(gl_clears([&] { d->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.25f, 0); }), 1);
  EXPECT_EQ(gl_clears([&] { d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0); }), 1);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  // The depth written by a draw is cleared again: a farther quad is drawn over it.
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  f.quad(0, 0, 64, 64, 0xFF0000FF, 0.2f);
  d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  f.quad(0, 0, 64, 64, 0xFF00FF00, 0.6f);
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF00FF00));
  // And the stencil written by one.
  d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  f.quad(0, 0, 64, 64, 0xFF0000FF);
  d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  d->SetRenderState(D3DRS_STENCILREF, 0);
  f.quad(0, 0, 64, 64, 0xFFFF0000);
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFFFF0000));
}

// Normals go through the inverse of world and view. An affine world without
// an inverse lights its normals as given, as an identity would; a projective
// one leaves only the ambient light.
TEST(GlDevice, LightingWithASingularWorld) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  struct xyz_normal_t {
    float x, y, z, nx, ny, nz;
  };
  const xyz_normal_t strip[4] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1}, {0.5f, 0.5f, 0.5f, 0, 0, -1},
                                 {-0.5f, -0.5f, 0.5f, 0, 0, -1}, {0.5f, -0.5f, 0.5f, 0, 0, -1}};
  D3DMATERIAL9 m{};
  m.Diffuse = {1, 1, 1, 1};
  m.Ambient = {1, 1, 1, 1};
  d->SetMaterial(&m);
  d->SetRenderState(D3DRS_AMBIENT, 0x00202020);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
  light.Direction = {0, 0, 1};
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  struct world_case_t {
    const char* name;
    D3DMATRIX world;
    D3DCOLOR expected;
  };
  // The singular worlds keep the quad on screen but have no inverse. The
  // first affine one maps (x, y, 0.5) to (x, y, y + 0.5), the second (two
  // equal rows) to (x, y, 0.5); both light the normal (0, 0, -1) as it is, in
  // full, facing the light.
  const world_case_t cases[] = {
      {"identity", {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}, 0xFF9F9F9F},
      {"stretched", {{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}}}, 0xFF9F9F9F},
      {"singular affine", {{{1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, -0.5f, 0, 1}}}, 0xFF9F9F9F},
      {"two equal rows", {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -0.5f, 0.5f, 1}}}, 0xFF9F9F9F},
      {"singular projective", {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0}}}, 0xFF202020},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->SetTransform(D3DTS_WORLD, &c.world);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]), D3D_OK);
    EXPECT_TRUE(color_near(f.pixel(32, 32), c.expected, 2));
  }
}

TEST(GlDevice, ResetNeedsDefaultPoolResourcesReleasedAndKeepsDrawing) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(d->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  D3DPRESENT_PARAMETERS pp = f.params;
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 32;
  EXPECT_EQ(d->Reset(&pp), D3DERR_INVALIDCALL);
  target->Release();
  ASSERT_EQ(d->Reset(&pp), D3D_OK);
  D3DVIEWPORT9 vp;
  d->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  f.quad(0, 0, 16, 32, 0xFFFF0000);
  EXPECT_TRUE(color_near(f.pixel(4, 4), 0xFFFF0000));
  EXPECT_TRUE(color_near(f.pixel(28, 4), 0xFF00FF00));
}


// Caller-memory draws stream through buffers that start small and grow:
// thousands of small indexed draws wrap both the vertex and the index stream,
// one draw larger than the grown store follows, then small ones again; each
// lands where it should.
TEST(GlDevice, CallerMemoryDrawsKeepTheirPixelsAcrossStreamWraps) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetFVF(rhw_color_fvf);
  auto first = [](UINT x, UINT y) { return 0xFF000000u | (x * 4) << 16 | (y * 4) << 8; };
  auto second = [](UINT x, UINT y) { return 0xFF0000FFu | (y * 4) << 16 | (x * 4) << 8; };
  auto third = [](UINT x, UINT y) { return 0xFFFF0000u | (x * 4) << 8 | y * 4; };
  auto corners = [](UINT x, UINT y, D3DCOLOR c, rhw_color_vertex_t* v) {
    const float l = x - 0.5f, t = y - 0.5f;
    v[0] = {l, t, 0, 1, c};
    v[1] = {l + 1, t, 0, 1, c};
    v[2] = {l, t + 1, 0, 1, c};
    v[3] = {l + 1, t + 1, 0, 1, c};
  };
  // Two orders of the same quad, in turns, so that every draw streams its
  // indices (the same indices as the last draw's are not streamed again).
  const DWORD indices[2][6] = {{0, 1, 2, 2, 1, 3}, {1, 3, 2, 0, 1, 2}};
  // One indexed draw a pixel over every pixel of the given parity (2 for all).
  auto small_draws = [&](auto color, int parity) {
    for (UINT y = 0; y < 64; ++y)
      for (UINT x = 0; x < 64; ++x) {
        if (parity != 2 && static_cast<int>((x + y) & 1) != parity) continue;
        rhw_color_vertex_t v[4];
        corners(x, y, color(x, y), v);
        ASSERT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices[x & 1], D3DFMT_INDEX32, v,
                                            sizeof v[0]),
                  D3D_OK);
      }
  };
  auto expect = [&](auto color) {
    const std::vector<D3DCOLOR> image = f.read();
    for (UINT y = 0; y < 64; ++y)
      for (UINT x = 0; x < 64; ++x) ASSERT_TRUE(color_near(image[y * 64 + x], color(x, y))) << x << "," << y;
  };
  small_draws(first, 2);  // 320 KiB of vertices, 96 KiB of indices
  expect(first);
  std::vector<rhw_color_vertex_t> list;  // two triangles a pixel: 480 KiB in one draw
  for (UINT y = 0; y < 64; ++y)
    for (UINT x = 0; x < 64; ++x) {
      rhw_color_vertex_t v[4];
      corners(x, y, second(x, y), v);
      list.insert(list.end(), {v[0], v[1], v[2], v[2], v[1], v[3]});
    }
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 64 * 64 * 2, list.data(), sizeof list[0]), D3D_OK);
  expect(second);
  small_draws(third, 1);
  expect([&](UINT x, UINT y) { return ((x + y) & 1) ? third(x, y) : second(x, y); });
}

// Caller indices equal to the last ones streamed are drawn from the stream
// again; longer ones, and ones changed in the same memory, stream anew.
TEST(GlDevice, CallerIndicesRepeatedOrChangedInPlaceDrawWhatTheySay) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetFVF(rhw_color_fvf);
  auto quads = [](D3DCOLOR left, D3DCOLOR right, rhw_color_vertex_t* v) {
    for (int q = 0; q < 2; ++q) {
      const float l = q ? 15.5f : -0.5f, t = -0.5f;
      const D3DCOLOR c = q ? right : left;
      v[q * 4 + 0] = {l, t, 0, 1, c};
      v[q * 4 + 1] = {l + 8, t, 0, 1, c};
      v[q * 4 + 2] = {l, t + 8, 0, 1, c};
      v[q * 4 + 3] = {l + 8, t + 8, 0, 1, c};
    }
  };
  WORD indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  rhw_color_vertex_t v[8];
  auto draw = [&](UINT triangles) {
    return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, triangles, indices, D3DFMT_INDEX16, v, sizeof v[0]);
  };
  const D3DCOLOR clear = 0xFF000000, red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0), D3D_OK);
  quads(red, green, v);
  ASSERT_EQ(draw(2), D3D_OK);  // the left quad
  EXPECT_TRUE(color_near(f.pixel(4, 4), red));
  EXPECT_TRUE(color_near(f.pixel(20, 4), clear));
  quads(blue, blue, v);
  ASSERT_EQ(draw(2), D3D_OK);  // the same indices, other vertices
  EXPECT_TRUE(color_near(f.pixel(4, 4), blue));
  EXPECT_TRUE(color_near(f.pixel(20, 4), clear));
  quads(red, green, v);
  ASSERT_EQ(draw(4), D3D_OK);  // more indices than were streamed
  EXPECT_TRUE(color_near(f.pixel(4, 4), red));
  EXPECT_TRUE(color_near(f.pixel(20, 4), green));
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0), D3D_OK);
  std::memcpy(indices, indices + 6, 6 * sizeof indices[0]);  // the first six now name the right quad
  ASSERT_EQ(draw(2), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(4, 4), clear));
  EXPECT_TRUE(color_near(f.pixel(20, 4), green));
}

// Draws while pixels are unseen leave nothing on the target, and the seen
// draws after them draw what they say, though the unseen ones streamed none
// of their vertices or indices.
TEST(GlDevice, UnseenDrawsLeaveNoPixelsAndTheSeenOnesAfterThemDrawWhatTheySay) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  struct unseen_t {
    unseen_t() { set_pixels_unseen(true); }
    ~unseen_t() { set_pixels_unseen(false); }
  };
  const D3DCOLOR clear = 0xFF000000, red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  auto quad = [](float left, D3DCOLOR c, rhw_color_vertex_t* v) {
    v[0] = {left - 0.5f, -0.5f, 0, 1, c};
    v[1] = {left + 7.5f, -0.5f, 0, 1, c};
    v[2] = {left - 0.5f, 7.5f, 0, 1, c};
    v[3] = {left + 7.5f, 7.5f, 0, 1, c};
  };
  rhw_color_vertex_t v[8];
  quad(0, red, v);
  quad(16, green, v + 4);
  const WORD left[6] = {0, 1, 2, 2, 1, 3}, right[6] = {4, 5, 6, 6, 5, 7};
  auto draw = [&](const WORD* indices) {
    d->SetFVF(rhw_color_fvf);
    return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 2, indices, D3DFMT_INDEX16, v, sizeof v[0]);
  };
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0), D3D_OK);
  ASSERT_EQ(draw(left), D3D_OK);
  {
    unseen_t unseen;
    ASSERT_EQ(draw(right), D3D_OK);
    ASSERT_EQ(f.quad(0, 32, 64, 64, blue), D3D_OK);
  }
  EXPECT_TRUE(color_near(f.pixel(4, 4), red));
  EXPECT_TRUE(color_near(f.pixel(20, 4), clear));
  EXPECT_TRUE(color_near(f.pixel(4, 40), clear));
  // The indices and the vertices the unseen draws gave, seen now.
  ASSERT_EQ(draw(right), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(20, 4), green));
  ASSERT_EQ(f.quad(0, 32, 64, 64, blue), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(4, 40), blue));
  EXPECT_TRUE(color_near(f.pixel(4, 4), red));
}

}  // namespace
}  // namespace host::gpu::test
