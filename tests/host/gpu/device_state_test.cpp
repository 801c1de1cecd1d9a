/*
 * Checks what a caller can see of the device: return codes, states read back through the Get
 * calls, reference counts and pixels read from surfaces. The DeviceState tests each build their
 * own device_fixture_t on the "null" back end, so no state passes from one to the next, and within
 * a test the order of calls matters because later checks rest on what earlier calls left set. The
 * Direct3D tests work one level up, on the IDirect3D9 object alone, and ask the "null" and "gl"
 * back ends for caps, formats, display modes and identity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/gpu/format.h"
#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

// Direct3D passes float render states as the raw bits of the float inside a DWORD, so expected
// values need the same form: bits(1.0f) is 0x3F800000, not 1. The memcpy reinterprets the bytes
// without breaking the aliasing rules, as a pointer cast would.
DWORD bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Reads a fresh device before anything is set on it. The values are Direct3D 9's documented
// defaults, which callers rely on without setting them, so a changed default here changes how such
// callers draw.
TEST(DeviceState, StartsWithDirect3DDefaults) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  const std::pair<D3DRENDERSTATETYPE, DWORD> render[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_LIGHTING, TRUE}, {D3DRS_FOGEND, bits(1.0f)}, {D3DRS_FOGDENSITY, bits(1.0f)},
      {D3DRS_STENCILMASK, 0xFFFFFFFF}, {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF}, {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE}, {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO}, {D3DRS_POINTSIZE, bits(1.0f)},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_SCISSORTESTENABLE, FALSE}, {D3DRS_DEPTHBIAS, 0},
  };
  for (auto [state, value] : render) {
    // Cleared on each pass so that a Get that fails to write shows up as a wrong value and not as
    // the previous state's answer.
    DWORD got = 0;
    EXPECT_EQ(d->GetRenderState(state, &got), D3D_OK);
    EXPECT_EQ(got, value) << "render state " << state;
  }
  DWORD v = 0;
  d->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD{D3DTOP_MODULATE});
  d->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
  EXPECT_EQ(v, DWORD{D3DTOP_SELECTARG1});
  // Only stage 0 starts switched on. Stage 1 starts as D3DTOP_DISABLE, which ends the stage
  // cascade, so a caller who sets nothing gets one texture times the diffuse colour.
  d->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD{D3DTOP_DISABLE});
  // This default differs by stage: each one starts with the coordinate set of its own number.
  // Stage 2 is asked because a table filled with zeros would pass at stage 0.
  d->GetTextureStageState(2, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 2u);
  d->GetTextureStageState(1, D3DTSS_COLORARG1, &v);
  EXPECT_EQ(v, D3DTA_TEXTURE);
  d->GetSamplerState(1, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD{D3DTADDRESS_WRAP});
  d->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
  EXPECT_EQ(v, DWORD{D3DTEXF_POINT});
  d->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &v);
  EXPECT_EQ(v, 1u);
  D3DVIEWPORT9 vp;
  d->GetViewport(&vp);
  // The starting viewport covers the whole target, which is 64 pixels wide when the fixture is
  // given no size.
  EXPECT_EQ(vp.Width, 64u);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  D3DMATRIX m;
  d->GetTransform(D3DTS_WORLD, &m);
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._12, 0.0f);
  // A light index has no record until SetLight or LightEnable names it, so asking about it is an
  // error and not an answer of "off".
  BOOL on;
  EXPECT_EQ(d->GetLightEnable(0, &on), D3DERR_INVALIDCALL);  // never set
}

// Sets one value of each kind and reads it back unchanged. The indices are mostly not zero (stage
// 2, sampler 1, light 5, texture matrix 1), so storage that ignored the index or mixed up two
// slots would be noticed.
TEST(DeviceState, ReadsBackWhatWasSet) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->SetRenderState(D3DRS_FOGCOLOR, 0x12345678);
  d->SetTextureStageState(2, D3DTSS_CONSTANT, 0xCAFEBABE);
  d->SetSamplerState(1, D3DSAMP_BORDERCOLOR, 0x80FF00FF);
  DWORD v = 0;
  d->GetRenderState(D3DRS_FOGCOLOR, &v);
  EXPECT_EQ(v, 0x12345678u);
  d->GetTextureStageState(2, D3DTSS_CONSTANT, &v);
  EXPECT_EQ(v, 0xCAFEBABEu);
  d->GetSamplerState(1, D3DSAMP_BORDERCOLOR, &v);
  EXPECT_EQ(v, 0x80FF00FFu);

  // The diagonal 2, 3, 4 and the last row 5, 6, 7 are all different, so a matrix that came back
  // transposed or with its rows moved would fail the memcmp.
  D3DMATRIX m = {{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}}};
  d->SetTransform(D3DTS_TEXTURE1, &m);
  D3DMATRIX back;
  d->GetTransform(D3DTS_TEXTURE1, &back);
  EXPECT_EQ(std::memcmp(&m, &back, sizeof m), 0);

  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_SPOT;
  light.Range = 12.0f;
  ASSERT_EQ(d->SetLight(5, &light), D3D_OK);
  ASSERT_EQ(d->LightEnable(5, TRUE), D3D_OK);
  D3DLIGHT9 got{};
  d->GetLight(5, &got);
  EXPECT_EQ(got.Type, D3DLIGHT_SPOT);
  EXPECT_EQ(got.Range, 12.0f);
  // Starts as FALSE so that a call that writes nothing fails. The check is for "not FALSE" because
  // Direct3D only promises a nonzero BOOL here, not the value TRUE.
  BOOL on = FALSE;
  d->GetLightEnable(5, &on);
  EXPECT_NE(on, FALSE);

  RECT r = {1, 2, 30, 40}, rb{};
  d->SetScissorRect(&r);
  d->GetScissorRect(&rb);
  EXPECT_EQ(std::memcmp(&r, &rb, sizeof r), 0);
  float plane[4] = {0, 1, 0, -2}, pb[4];
  d->SetClipPlane(0, plane);
  d->GetClipPlane(0, pb);
  EXPECT_EQ(pb[3], -2.0f);
  // Lies inside the 64 by 64 target, reaching x 20 and y 40. The quarter values are exact in
  // binary, so comparing the bytes is fair.
  D3DVIEWPORT9 vp = {4, 8, 16, 32, 0.25f, 0.75f}, vb{};
  ASSERT_EQ(d->SetViewport(&vp), D3D_OK);
  d->GetViewport(&vb);
  EXPECT_EQ(std::memcmp(&vp, &vb, sizeof vp), 0);

  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  d->GetFVF(&v);
  EXPECT_EQ(v, DWORD{D3DFVF_XYZRHW | D3DFVF_DIFFUSE});
  IDirect3DVertexBuffer9* vb9 = nullptr;
  d->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb9, nullptr);
  // Offset 16 and stride 20 differ, so a swap of the two arguments on the way in or out would be
  // caught.
  d->SetStreamSource(0, vb9, 16, 20);
  IDirect3DVertexBuffer9* got_vb = nullptr;
  UINT offset = 0, stride = 0;
  d->GetStreamSource(0, &got_vb, &offset, &stride);
  EXPECT_EQ(got_vb, vb9);
  EXPECT_EQ(offset, 16u);
  EXPECT_EQ(stride, 20u);
  // GetStreamSource adds a reference for the caller. Without this Release the last one on the
  // buffer would return 1 and not 0.
  got_vb->Release();
  d->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(vb9->Release(), 0u);
}

// Each call goes just past a limit or breaks one rule, and all must answer D3DERR_INVALIDCALL. The
// indices show where the ranges end: stages and samplers run 0 to 7, clip planes 0 to 5, lights 0
// to 31 and streams 0 to 3.
TEST(DeviceState, RejectsOutOfRangeCalls) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  DWORD v;
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  // Zeroed, so its Type is 0, which names none of the light types. That alone is what gets it
  // refused, since index 0 is valid.
  D3DLIGHT9 bad_light{};
  D3DMATRIX m{};
  float plane[4] = {};
  // The fields are X, Y, Width, Height, MinZ, MaxZ, so this one is 0 wide and 64 high.
  D3DVIEWPORT9 empty = {0, 0, 0, 64, 0, 1};
  // The calls run while the table is being built, from top to bottom, as the language orders a
  // braced list. That order matters: "draw without format" needs a device on which no FVF was set
  // yet, and the entry after it sets one so that only the missing index buffer is left to refuse.
  // A new entry that sets state belongs below those that need it unset.
  const std::pair<const char*, HRESULT> cases[] = {
      {"render state 0", d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0), 1)},
      {"render state 300", d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1)},
      {"get render state null", d->GetRenderState(D3DRS_ZENABLE, nullptr)},
      {"stage 8", d->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE)},
      {"stage state 12", d->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), 0)},
      {"sampler 8", d->SetSamplerState(8, D3DSAMP_MINFILTER, D3DTEXF_POINT)},
      {"sampler state 14", d->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), &v)},
      {"texture stage 8", d->SetTexture(8, nullptr)},
      {"transform 1", d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &m)},
      {"light index", d->SetLight(32, &light)},
      {"light type", d->SetLight(0, &bad_light)},
      {"clip plane 6", d->SetClipPlane(6, plane)},
      {"empty viewport", d->SetViewport(&empty)},
      {"stream 4", d->SetStreamSource(4, nullptr, 0, 0)},
      {"render target 1", d->SetRenderTarget(1, nullptr)},
      {"render target null", d->SetRenderTarget(0, nullptr)},
      {"draw without format", d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, &m, 16)},
      {"indexed draw without indices", (d->SetFVF(D3DFVF_XYZ), d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1))},
      {"clear without a target flag", d->Clear(0, nullptr, 0, 0, 1.0f, 0)},
      {"texture of zero width", [&] {
         IDirect3DTexture9* t = nullptr;
         return d->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
       }()},
      {"managed render target", [&] {
         // Render targets may live only in D3DPOOL_DEFAULT, so the usage and the pool contradict
         // each other although each is valid alone.
         IDirect3DTexture9* t = nullptr;
         return d->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
       }()},
      {"unknown texture format", [&] {
         // A genuine Direct3D format that this device does not take. CheckDeviceFormat gives the
         // matching answer in the Direct3D test below.
         IDirect3DTexture9* t = nullptr;
         return d->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t, nullptr);
       }()},
      {"end scene outside a scene", d->EndScene()},
  };
  for (auto [name, hr] : cases) EXPECT_EQ(hr, D3DERR_INVALIDCALL) << name;
  // Scenes do not nest. The refused second BeginScene leaves the first one open, which is why the
  // EndScene after it still succeeds.
  EXPECT_EQ(d->BeginScene(), D3D_OK);
  EXPECT_EQ(d->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->EndScene(), D3D_OK);
}

// Walks the device through its cooperative levels: OK, then "not reset" after a refused Reset,
// then lost, then "not reset" again and finally OK. Along the way it shows which objects block a
// Reset and what the successful one clears.
TEST(DeviceState, ResetRestoresDefaultsAndRefusesHeldDefaultPoolResources) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  // Changed away from its default of TRUE so that the read after the Reset can tell a restored
  // state from one that was never touched.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  IDirect3DSurface9* rt = nullptr;
  ASSERT_EQ(d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr), D3D_OK);
  // The managed texture stays held and bound through the whole test. Managed resources do not
  // stand in the way of a Reset, so the final one succeeds with this reference still out.
  IDirect3DTexture9* managed = nullptr;
  d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr);
  d->SetTexture(0, managed);
  // Reset takes a pointer it may write through, so it gets a copy and the fixture's own parameters
  // stay as they were.
  D3DPRESENT_PARAMETERS pp = f.params;
  EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(d->Reset(&pp), D3DERR_INVALIDCALL);
  rt->Release();
  // A refused reset leaves the device waiting for one that succeeds.
  EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // The back buffer belongs to the device, yet a caller's reference to it blocks the Reset just as
  // the render target did. Both must be released before the Reset below can work.
  IDirect3DSurface9* back = nullptr;
  d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  EXPECT_EQ(d->Reset(&pp), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  back->Release();

  // While the device is lost even a correct Reset is refused, with D3DERR_DEVICELOST. Only once
  // the state has moved on to D3DERR_DEVICENOTRESET can a Reset bring it back.
  simulate_device_state(d, D3DERR_DEVICELOST);
  EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(d->Reset(&pp), D3DERR_DEVICELOST);
  simulate_device_state(d, D3DERR_DEVICENOTRESET);
  EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(d->Reset(&pp), D3D_OK);
  EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);

  DWORD v = 0;
  d->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, DWORD{TRUE});
  // Starts as a pointer that is not null, so the check below proves that GetTexture wrote the null
  // itself.
  IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  d->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  EXPECT_EQ(managed->Release(), 0u);  // the device let go of it at Reset
}

// Follows one 8 by 8 target through a fill, a partial fill, an upload from system memory and a
// shrinking copy, so each step's pixels depend on those before it.
TEST(DeviceState, ColorFillAndCopiesWorkOnTheNullDevicesImages) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DSurface9* rt = nullptr;
  d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr);
  // Right and bottom are exclusive, so this covers pixels 2 to 5 both ways: (3,3) is inside and
  // (1,1) is not.
  RECT r = {2, 2, 6, 6};
  ASSERT_EQ(d->ColorFill(rt, nullptr, 0xFF000000), D3D_OK);
  ASSERT_EQ(d->ColorFill(rt, &r, 0xFF00FF00), D3D_OK);
  // Reaches 9 on a surface that ends at 8. ColorFill refuses such a rectangle where Clear would
  // clip it.
  RECT outside = {4, 4, 9, 9};
  EXPECT_EQ(d->ColorFill(rt, &outside, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.pixel(3, 3, rt), 0xFF00FF00u);
  EXPECT_EQ(f.pixel(1, 1, rt), 0xFF000000u);

  IDirect3DSurface9* sys = nullptr;
  d->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr);
  D3DLOCKED_RECT lr;
  sys->LockRect(&lr, nullptr, 0);
  // Pitch counts bytes while the pointer steps in DWORDs, hence the division by 4. With a pitch of
  // 16, row 2 starts at index 8. The pitch may be larger than the row, so the width cannot stand
  // in for it.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) static_cast<DWORD*>(lr.pBits)[i * lr.Pitch / 4 + j] = 0xFF0000FF;
  sys->UnlockRect();
  // Puts the 4 by 4 source at x 4 to 7 and y 0 to 3. It covers part of the green square, and (5,1)
  // falls within it.
  POINT at = {4, 0};
  ASSERT_EQ(d->UpdateSurface(sys, nullptr, rt, &at), D3D_OK);
  EXPECT_EQ(f.pixel(5, 1, rt), 0xFF0000FFu);
  EXPECT_EQ(d->UpdateSurface(rt, nullptr, sys, nullptr), D3DERR_INVALIDCALL);  // wrong direction

  // Halving makes each pixel stand for a 2 by 2 block of rt. Pixel (1,1) takes from x and y 2 to
  // 3, still green, and (3,0) takes from x 6 to 7 and y 0 to 1, which the upload made blue. The
  // blocks are of one colour, so it does not matter which texel point sampling picks.
  IDirect3DSurface9* half = nullptr;
  d->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &half, nullptr);
  ASSERT_EQ(d->StretchRect(rt, nullptr, half, nullptr, D3DTEXF_POINT), D3D_OK);
  EXPECT_EQ(f.pixel(1, 1, half), 0xFF00FF00u);
  EXPECT_EQ(f.pixel(3, 0, half), 0xFF0000FFu);
  half->Release();
  sys->Release();
  rt->Release();
}

// A fill writes the colour's encoding into every pixel of the rectangle and
// nothing outside it, in every format the device takes.
TEST(DeviceState, ColorFillEncodesEveryPixelOfTheRectangleInEachFormat) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  // Every channel differs between the two colours, and the four channels of each are all
  // different, so swapped channels or a fill that did not happen would show.
  const D3DCOLOR color = 0x80C04020, before = 0x11223344;
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                           D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A4L4, D3DFMT_R16F, D3DFMT_R32F}) {
    SCOPED_TRACE(format_info(format).name);
    const UINT bpp = format_info(format).bytes_per_pixel;
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(d->CreateOffscreenPlainSurface(7, 5, format, D3DPOOL_DEFAULT, &s, nullptr), D3D_OK);
    // Covers x 1 to 5 and y 2 to 3, which is 10 of the 35 pixels. The odd width and the odd left
    // edge would expose a fill that works in wider units than one pixel.
    const RECT r = {1, 2, 6, 4};
    ASSERT_EQ(d->ColorFill(s, nullptr, before), D3D_OK);
    ASSERT_EQ(d->ColorFill(s, &r, color), D3D_OK);
    // The expected bytes come from encode_color, so this test is about which pixels are written.
    // The next test holds encoded values as literals. Only the first bpp bytes of each array are
    // compared.
    BYTE inside[16] = {}, outside[16] = {};
    encode_color(format, color, inside);
    encode_color(format, before, outside);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 7; ++x) {
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        const BYTE* p = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * bpp;
        EXPECT_EQ(std::memcmp(p, in ? inside : outside, bpp), 0) << "pixel " << x << "," << y;
      }
    s->UnlockRect();
    s->Release();
  }
}

// A fill writes the colour, encoded in the surface's format, inside its
// rectangle and leaves every byte around it alone, whatever the pixel size.
TEST(DeviceState, NullFillsWriteOnlyTheirRectangleInEachPixelSize) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  struct case_t {
    D3DFORMAT format;
    UINT bytes;
    DWORD encoded;  // 0xFF20A040 in the format
  };
  // Worked for R5G6B5: red 0x20 keeps 5 bits as 4, green 0xA0 keeps 6 bits as 40 and blue 0x40
  // keeps 5 bits as 8, so the word is 4 << 11 | 40 << 5 | 8 = 0x2508. A8 keeps just the alpha,
  // 0xFF.
  const case_t cases[] = {{D3DFMT_A8R8G8B8, 4, 0xFF20A040u}, {D3DFMT_R5G6B5, 2, 0x2508u}, {D3DFMT_A8, 1, 0xFFu}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.format);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(f.device->CreateOffscreenPlainSurface(7, 5, c.format, D3DPOOL_DEFAULT, &s, nullptr), D3D_OK);
    const RECT whole = {0, 0, 7, 5}, r = {2, 1, 6, 4};
    // Fills with zero first, because the pixels outside the rectangle need a known value before
    // they can be shown to be untouched.
    ASSERT_EQ(f.device->ColorFill(s, &whole, 0), D3D_OK);
    ASSERT_EQ(f.device->ColorFill(s, &r, 0xFF20A040), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 7; ++x) {
        // The copy fills only the low 1, 2 or 4 bytes on a little-endian machine. The others must
        // already be zero for the comparison with the encoded value to hold.
        DWORD v = 0;
        std::memcpy(&v, static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch + x * static_cast<LONG>(c.bytes), c.bytes);
        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        EXPECT_EQ(v, inside ? c.encoded : 0u) << x << "," << y;
      }
    s->UnlockRect();
    s->Release();
  }
}

// The null device leaves a whole fill to the surface's next read: every
// way of reading sees the last fill, over what was written before it.
TEST(DeviceState, AWholeFillIsWhatEveryLaterReadSees) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DSurface9* rt = nullptr;
  ASSERT_EQ(d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(rt->LockRect(&lr, nullptr, 0), D3D_OK);
  static_cast<DWORD*>(lr.pBits)[0] = 0xFF123456;  // written before the fills
  rt->UnlockRect();
  ASSERT_EQ(d->ColorFill(rt, nullptr, 0xFFFF0000), D3D_OK);
  ASSERT_EQ(d->ColorFill(rt, nullptr, 0xFF00FF00), D3D_OK);  // the last fill wins
  EXPECT_EQ(f.pixel(0, 0, rt), 0xFF00FF00u);
  EXPECT_EQ(f.pixel(7, 7, rt), 0xFF00FF00u);
  // Nothing reads rt between this fill and the StretchRect, so the copy is the first reader and
  // must itself bring the waiting fill into the pixels. A call to f.pixel(..., rt) in between
  // would hide that case.
  ASSERT_EQ(d->ColorFill(rt, nullptr, 0xFF0000FF), D3D_OK);
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &copy, nullptr), D3D_OK);
  ASSERT_EQ(d->StretchRect(rt, nullptr, copy, nullptr, D3DTEXF_POINT), D3D_OK);  // a copy reads it too
  EXPECT_EQ(f.pixel(3, 5, copy), 0xFF0000FFu);
  copy->Release();
  rt->Release();
}

// Viewports may reach past the target and take any depth range; Clear
// reads its rectangles only when given, whatever the count says.
TEST(DeviceState, ViewportsAndClearRectanglesTakeWhatDirect3DTakes) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // In order: one that runs to 96 on a 64 pixel target, one with its depth range reversed, and one
  // whose depths lie outside 0 to 1. Each must be accepted and come back bit for bit, not clamped.
  const D3DVIEWPORT9 viewports[] = {
      {32, 32, 64, 64, 0.0f, 1.0f}, {0, 0, 64, 64, 1.0f, 0.0f}, {0, 0, 64, 64, -0.5f, 1.5f}};
  for (const D3DVIEWPORT9& vp : viewports) {
    SCOPED_TRACE(testing::Message() << vp.X << " " << vp.Width << " " << vp.MinZ << ".." << vp.MaxZ);
    D3DVIEWPORT9 back{};
    ASSERT_EQ(d->SetViewport(&vp), D3D_OK);
    d->GetViewport(&back);
    EXPECT_EQ(std::memcmp(&vp, &back, sizeof vp), 0);
  }
  // Clear works within the viewport, so this one limits it to pixels 32 to 63. That makes (63,63)
  // red and leaves (31,31) black from the first Clear.
  D3DVIEWPORT9 past = viewports[0];
  d->SetViewport(&past);
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);  // clipped to the target
  EXPECT_EQ(f.pixel(63, 63), 0xFFFF0000u);
  EXPECT_EQ(f.pixel(31, 31), 0xFF000000u);
  // The full viewport has to be back before the next checks, since (4,4) lies outside the previous
  // one and would stay black whatever Clear did.
  D3DVIEWPORT9 all = {0, 0, 64, 64, 0.0f, 1.0f};
  d->SetViewport(&all);
  // With a rectangle pointer and a count of 0 there is nothing to clear: the call succeeds and
  // (4,4) stays black. With a null pointer and a count of 1, below, the count is ignored and the
  // whole viewport is cleared.
  D3DRECT r = {0, 0, 8, 8};
  ASSERT_EQ(d->Clear(0, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  EXPECT_EQ(f.pixel(4, 4), 0xFF000000u);
  ASSERT_EQ(d->Clear(1, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  EXPECT_EQ(f.pixel(4, 4), 0xFF0000FFu);
  EXPECT_EQ(f.pixel(63, 63), 0xFF0000FFu);
}

// The kind of destination decides. A render target, or a level of a render target texture, takes
// any of the sources tried here and may be scaled to. An off-screen plain surface takes only
// another plain surface, and only at the same size.
TEST(DeviceState, StretchRectTakesOnlyWhatDirect3DTakes) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DSurface9 *plain = nullptr, *small_plain = nullptr, *rt = nullptr, *level = nullptr, *rt_level = nullptr;
  IDirect3DTexture9 *texture = nullptr, *rt_texture = nullptr;
  d->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr);
  d->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &small_plain, nullptr);
  d->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr);
  d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
  d->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt_texture, nullptr);
  texture->GetSurfaceLevel(0, &level);
  rt_texture->GetSurfaceLevel(0, &rt_level);
  struct copy_case_t {
    const char* name;
    IDirect3DSurface9 *source, *dest;
    HRESULT expected;
  };
  const copy_case_t cases[] = {
      {"plain to plain", plain, small_plain, D3DERR_INVALIDCALL},  // would scale
      {"plain to texture", plain, level, D3DERR_INVALIDCALL},
      {"texture to plain", level, plain, D3DERR_INVALIDCALL},
      {"target texture to plain", rt_level, plain, D3DERR_INVALIDCALL},
      {"target to plain", rt, plain, D3DERR_INVALIDCALL},
      {"plain to target, scaled", small_plain, rt, D3D_OK},
      {"texture to target texture", level, rt_level, D3D_OK},
      {"target to target texture", rt, rt_level, D3D_OK},
  };
  for (const auto& c : cases) EXPECT_EQ(d->StretchRect(c.source, nullptr, c.dest, nullptr, D3DTEXF_NONE), c.expected) << c.name;
  // The same pair that was refused in the table now passes, because a 4 by 4 part of the source
  // matches the size of the destination and nothing is scaled.
  RECT same = {0, 0, 4, 4};
  EXPECT_EQ(d->StretchRect(plain, &same, small_plain, nullptr, D3DTEXF_NONE), D3D_OK);
  for (IDirect3DSurface9* s : {plain, small_plain, rt, level, rt_level}) s->Release();
  texture->Release();
  rt_texture->Release();
}

// A caller holding one of the device's surfaces holds the device; a stream
// set to no buffer keeps its stride.
TEST(DeviceState, HeldSurfacesHoldTheDeviceAndStreamsKeepTheirStride) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  // Direct3D has no call to ask for a count, so this adds a reference and returns what Release
  // reports after dropping it again, which is the count as it stood.
  auto refs = [d] {
    d->AddRef();
    return d->Release();
  };
  const ULONG base = refs();
  using getter_t = HRESULT (*)(IDirect3DDevice9*, IDirect3DSurface9**);
  const std::pair<const char*, getter_t> getters[] = {
      {"back buffer", [](IDirect3DDevice9* d, IDirect3DSurface9** s) {
         return d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, s);
       }},
      {"render target", [](IDirect3DDevice9* d, IDirect3DSurface9** s) { return d->GetRenderTarget(0, s); }},
      {"depth surface", [](IDirect3DDevice9* d, IDirect3DSurface9** s) { return d->GetDepthStencilSurface(s); }},
  };
  for (auto [name, get] : getters) {
    SCOPED_TRACE(name);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(get(d, &s), D3D_OK);
    EXPECT_EQ(refs(), base + 1);
    // Release returns 0 although the device goes on using the surface: the count covers callers'
    // references, not the device's own hold. Dropping the last one also gives back the reference
    // on the device.
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(refs(), base);
  }
  IDirect3DVertexBuffer9* vb = nullptr;
  d->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr);
  d->SetStreamSource(0, vb, 16, 20);
  d->SetStreamSource(0, nullptr, 0, 0);
  // Starts as the old buffer, so the null read below must have been written by the call. The
  // stride of 20 is left from the first SetStreamSource, although the second passed 0.
  IDirect3DVertexBuffer9* got = vb;
  UINT offset = 1, stride = 0;
  d->GetStreamSource(0, &got, &offset, &stride);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(stride, 20u);
  vb->Release();
}

// ShowCursor returns the visibility from before the call, so the two calls read FALSE, as the
// cursor starts hidden, and then TRUE. The hot spot must be a pixel of the image, which for a
// width of 32 means 0 to 31.
TEST(DeviceState, CursorNeedsAnArgbImageAndReportsItsLastVisibility) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DSurface9* argb = nullptr;
  IDirect3DSurface9* xrgb = nullptr;
  d->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &argb, nullptr);
  d->CreateOffscreenPlainSurface(32, 32, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &xrgb, nullptr);
  EXPECT_EQ(d->SetCursorProperties(4, 4, argb), D3D_OK);
  EXPECT_EQ(d->SetCursorProperties(4, 4, xrgb), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->SetCursorProperties(32, 0, argb), D3DERR_INVALIDCALL);  // hot spot outside
  EXPECT_EQ(d->ShowCursor(TRUE), FALSE);
  EXPECT_EQ(d->ShowCursor(FALSE), TRUE);
  argb->Release();
  xrgb->Release();
}

TEST(DeviceState, ReferencesCountAndBindingsKeepResourcesAlive) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  IDirect3DTexture9* t = nullptr;
  // A level count of 0 asks for the full chain down to 1 by 1: 16, 8, 4, 2, 1, which makes 5
  // levels. Level 2 is therefore 16 >> 2 = 4 wide.
  d->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
  EXPECT_EQ(t->GetLevelCount(), 5u);
  IDirect3DSurface9* level = nullptr;
  t->GetSurfaceLevel(2, &level);
  D3DSURFACE_DESC desc;
  level->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(t->Release(), 1u);  // the level holds the texture
  // Bound while the level still keeps the texture alive. After the level goes, the binding is the
  // only thing holding it; bound the other way round, SetTexture would be given a freed object.
  d->SetTexture(0, t);
  EXPECT_EQ(level->Release(), 0u);
  IDirect3DBaseTexture9* bound = nullptr;
  d->GetTexture(0, &bound);  // still bound, so still alive
  EXPECT_EQ(bound, t);
  // The 0 again counts callers only. The binding keeps the texture alive without appearing in the
  // number.
  EXPECT_EQ(bound->Release(), 0u);
  // Left bound on purpose: releasing the device frees it (the fixture checks
  // that the device's last reference goes).
}

}  // namespace
}  // namespace host::gpu::test

namespace host::gpu::test {
namespace {

TEST(Direct3D, ChoosesTheBackEndAndReportsCapsAndFormats) {
  // The argument must be D3D_SDK_VERSION, which is 32 for Direct3D 9. Any mismatch gives null and
  // no object.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  set_backend_name("null");
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  // The choice outlives the call, so it is cleared at once, and before the ASSERT, which would
  // leave the test early on failure and let "null" leak into later tests.
  set_backend_name(nullptr);
  ASSERT_NE(d3d, nullptr);
  EXPECT_STREQ(backend_name(d3d), "null");

  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  // The macros put the same marker in the high word and major and minor in the low one, so a plain
  // >= compares versions within one kind of shader.
  EXPECT_GE(caps.VertexShaderVersion, DWORD{D3DVS_VERSION(2, 0)});
  EXPECT_GE(caps.PixelShaderVersion, DWORD{D3DPS_VERSION(2, 0)});
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST);
  EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP);
  EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC);
  EXPECT_EQ(caps.MaxActiveLights, 8u);
  // Caps name only what is built.
  EXPECT_TRUE(caps.TextureOpCaps & (1u << (D3DTOP_LERP - 1)));
  // The bit for an operation is its enum value less one: D3DTOP_DOTPRODUCT3 is 24, so it owns bit
  // 23.
  EXPECT_TRUE(caps.TextureOpCaps & (1u << (D3DTOP_DOTPRODUCT3 - 1)));
  EXPECT_FALSE(caps.TextureOpCaps & (1u << (D3DTOP_BUMPENVMAP - 1)));
  EXPECT_FALSE(caps.TextureOpCaps & (1u << (D3DTOP_BUMPENVMAPLUMINANCE - 1)));
  EXPECT_FALSE(caps.FVFCaps & D3DFVFCAPS_PSIZE);
  // The low word of FVFCaps is a number, not flags: how many texture coordinate sets a vertex may
  // carry.
  EXPECT_EQ(caps.FVFCaps & D3DFVFCAPS_TEXCOORDCOUNTMASK, 8u);
  EXPECT_TRUE(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED);

  struct format_case_t {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
  };
  // A format can be fine for one use and not for another, as the A8 target row shows. The refusal
  // is D3DERR_NOTAVAILABLE, which tells a caller to try another format, and not
  // D3DERR_INVALIDCALL.
  const format_case_t cases[] = {
      {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A4L4, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
        << "format " << c.format;
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_GT(mode.Width, 0u);
  EXPECT_GT(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
  d3d->Release();
}

// Full screen scales the back buffer to the desktop's own mode, so the
// adapter lists every common window size up to the desktop as a full-screen
// mode, whatever modes the display itself lists.
TEST(Direct3D, GlAdapterOffersEveryCommonSizeUpToTheDesktop) {
  IDirect3D9* d3d = create_direct3d("gl");
  ASSERT_NE(d3d, nullptr);
  D3DDISPLAYMODE desktop;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  std::vector<std::pair<UINT, UINT>> listed;
  const UINT count = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE m;
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m), D3D_OK);
    listed.emplace_back(m.Width, m.Height);
  }
  const std::pair<UINT, UINT> common[] = {{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
  for (const auto& size : common) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    // Both sides must fit. On a 1366 by 768 desktop the first three sizes are expected and 1920 by
    // 1080 must be absent, so the test holds on any display.
    const bool fits = size.first <= desktop.Width && size.second <= desktop.Height;
    EXPECT_EQ(std::find(listed.begin(), listed.end(), size) != listed.end(), fits) << "listed exactly when it fits";
  }
  d3d->Release();
}

// Callers show or log the description and size their textures by the caps, so both must be filled
// in from the "gl" adapter without a device being created.
TEST(Direct3D, GlAdapterNamesItsRenderer) {
  IDirect3D9* d3d = create_direct3d("gl");
  ASSERT_NE(d3d, nullptr);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_GT(std::strlen(id.Description), 0u);
  EXPECT_GT(id.DriverVersion.HighPart >> 16, 2);  // GL major version 3 or later
  D3DCAPS9 caps;
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  d3d->Release();
}

}  // namespace
}  // namespace host::gpu::test
