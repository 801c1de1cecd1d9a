// The line object on GL: its width in pixels, the one-pixel feather of
// antialiasing, and the device states it gives back.
#include "host/gpu/x/d3dx_line.h"

#include <gtest/gtest.h>

#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

// Red sits in bits 16 to 23 of the packed colour, so 0xFFFF0000 gives 255.
int Red(D3DCOLOR c) { return static_cast<int>((c >> 16) & 0xFF); }

TEST(D3dxLine, WidthCoversWholeRowsAndAntialiasingFeathersTheEdges) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  ID3DXLine* line = nullptr;
  ASSERT_EQ(D3DXCreateLine(d, &line), D3D_OK);
  // A solid line covers the rows within half its width of y: width 5 at 32 spans 29.5 to 34.5, so
  // rows 30 to 34 are full. An antialiased line keeps a core of width minus one and fades over one
  // pixel on each side. Width 1 at 32.5 has no core left, so rows 32 and 33, each half a pixel
  // away, get half red, 128.
  struct case_t {
    const char* name;
    BOOL antialias;
    float y, width;
    int row_values[7];  // red of rows y0 - 3 .. y0 + 3 at x 32, y0 the whole part of y
  };
  const case_t cases[] = {
      {"solid 5 wide", FALSE, 32.0f, 5.0f, {0, 255, 255, 255, 255, 255, 0}},
      {"antialiased 5 wide", TRUE, 32.0f, 5.0f, {0, 255, 255, 255, 255, 255, 0}},
      {"antialiased between rows", TRUE, 32.5f, 1.0f, {0, 0, 0, 128, 128, 0, 0}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Opaque black first, so the red left in a pixel is the line's own coverage and nothing
    // carries over from the case before.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    line->SetAntialias(c.antialias);
    ASSERT_EQ(line->SetWidth(c.width), D3D_OK);
    const D3DXVECTOR2 points[2] = {D3DXVECTOR2(4.0f, c.y), D3DXVECTOR2(60.0f, c.y)};
    ASSERT_EQ(line->Draw(points, 2, 0xFFFF0000), D3D_OK);
    const int y0 = static_cast<int>(c.y);
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE(y0 - 3 + i);
      EXPECT_NEAR(Red(f.pixel(32, y0 - 3 + i)), c.row_values[i], 2);
    }
  }
  line->Release();
}

TEST(D3dxLine, TheFeatherFadesAcrossOnePixel) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  ID3DXLine* line = nullptr;
  ASSERT_EQ(D3DXCreateLine(d, &line), D3D_OK);
  line->SetAntialias(TRUE);
  line->SetWidth(3.0f);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // Core from 30.25 to 32.25, feathers out to 29.25 and 33.25: row 30 lies
  // a quarter of the way out of the core, row 33 three quarters.
  const D3DXVECTOR2 points[3] = {D3DXVECTOR2(4.0f, 31.25f), D3DXVECTOR2(40.0f, 31.25f), D3DXVECTOR2(60.0f, 31.25f)};
  ASSERT_EQ(line->Draw(points, 3, 0xFFFF0000), D3D_OK);
  EXPECT_EQ(Red(f.pixel(20, 29)), 0);
  EXPECT_NEAR(Red(f.pixel(20, 30)), 191, 3);
  EXPECT_NEAR(Red(f.pixel(20, 31)), 255, 1);
  EXPECT_NEAR(Red(f.pixel(20, 32)), 255, 1);
  EXPECT_NEAR(Red(f.pixel(20, 33)), 64, 3);
  EXPECT_NEAR(Red(f.pixel(50, 33)), 64, 3);
  EXPECT_EQ(Red(f.pixel(20, 35)), 0);
  line->Release();
}

TEST(D3dxLine, BeginAndEndGiveTheStatesBack) {
  device_fixture_t f("null");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  // These are the values to find again after End. Culling is also read between Begin and End,
  // where it must be D3DCULL_NONE, so it starts as something else.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetFVF(D3DFVF_XYZ);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
  ID3DXLine* line = nullptr;
  ASSERT_EQ(D3DXCreateLine(d, &line), D3D_OK);
  // A refused width leaves the old one in place, here the 1.0 a new line starts with.
  EXPECT_EQ(line->SetWidth(0.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(line->GetWidth(), 1.0f);
  ASSERT_EQ(line->Begin(), D3D_OK);
  // Begin does not nest, and the refused call must not disturb what the first one saved for End.
  EXPECT_EQ(line->Begin(), D3DERR_INVALIDCALL);
  DWORD v = 0;
  d->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_NONE));
  const D3DXVECTOR2 points[2] = {D3DXVECTOR2(0, 0), D3DXVECTOR2(10, 10)};
  EXPECT_EQ(line->Draw(points, 2, 0xFFFFFFFF), D3D_OK);
  // One point makes no segment, yet the call succeeds.
  EXPECT_EQ(line->Draw(points, 1, 0xFFFFFFFF), D3D_OK);
  ASSERT_EQ(line->End(), D3D_OK);
  d->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CW));
  d->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(FALSE));
  d->GetFVF(&v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DFVF_XYZ));
  d->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_ADD));
  // The first End closed the pair, so another without a Begin is refused.
  EXPECT_EQ(line->End(), D3DERR_INVALIDCALL);
  EXPECT_EQ(line->OnLostDevice(), D3D_OK);
  EXPECT_EQ(line->OnResetDevice(), D3D_OK);
  line->Release();
}

}  // namespace
}  // namespace host::gpu::test
