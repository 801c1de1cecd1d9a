// The frame-rate overlay: its text from the frame counters and the display
// state, and its drawing at the game area's corner (GL device, off-screen).
#include "app/fps_overlay.h"

#include <gtest/gtest.h>

#include "app/frame.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"

namespace {

TEST(FpsOverlay, TextShowsRateModeFormatsAndCursor) {
  struct Case {
    const char* name;
    fps_overlay_values_t values;
    const char* expected;
  };
  fps_overlay_values_t base;
  base.width = 1280;
  base.height = 720;
  base.refresh_rate = 60;
  base.display_format = D3DFMT_X8R8G8B8;
  base.depth_format = D3DFMT_D16;
  base.cursor_x = 12;
  base.cursor_y = -3;
  fps_overlay_values_t sixteen = base;
  sixteen.frames = 17;  // a window closes at the first frame more than 1 s in
  sixteen.seconds = 17 * 0.0625;
  fps_overlay_values_t recording = sixteen;
  recording.recording = true;
  recording.full_screen = true;
  const Case cases[] = {
      {"before the first window", base, "FPS=0.00\r\n1280x720(Win:60Hz)\r\nX8R8G8B8(D16)\r\n(12,-3)"},
      {"sixteen frames a second", sixteen, "FPS=16.00\r\n1280x720(Win:60Hz)\r\nX8R8G8B8(D16)\r\n(12,-3)"},
      {"scroll lock and full screen", recording, "FPS=16.00 REC\r\n1280x720(Full:60Hz)\r\nX8R8G8B8(D16)\r\n(12,-3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, FpsOverlayText(c.values));
  }
}

TEST(FpsOverlay, DrawnInGreenAtTheGameAreaOnlyWhileSwitchedOn) {
  IDirect3D9* d3d = host::gpu::create_direct3d("gl");
  if (!d3d) GTEST_SKIP() << "no GL back end here";
  auto* app = new D3DApplication();
  app->direct3d = d3d;
  g_D3DApplication = app;
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  params.BackBufferWidth = 320;
  params.BackBufferHeight = 240;
  ASSERT_EQ(S_OK, D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
  const D3DVIEWPORT9 vp{0, 40, 320, 180, 0.0f, 1.0f};
  ASSERT_EQ(S_OK, app->SetViewport(&vp));
  IDirect3DDevice9* d = app->device;

  // Green pixels in the overlay's corner of the game area, and above it.
  const auto greens = [&](int& above) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    DrawFpsOverlay();
    d->EndScene();
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DLOCKED_RECT locked{};
    int inside = 0;
    above = 0;
    d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    d->CreateOffscreenPlainSurface(320, 240, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    d->GetRenderTargetData(back, copy);
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const D3DCOLOR p = reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        if (((p >> 8) & 0xFF) > 128 && ((p >> 16) & 0xFF) < 64) (y < 40 ? above : inside) += 1;
      }
    copy->UnlockRect();
    copy->Release();
    back->Release();
    return inside;
  };
  int above = 0;
  g_FpsOverlay = 0;
  EXPECT_EQ(0, greens(above));
  g_FpsOverlay = 1;
  EXPECT_GT(greens(above), 50);
  EXPECT_EQ(0, above);
  g_FpsOverlay = 0;
  D3DFont::ReleaseAll();
  app->Destroy();
  g_D3DApplication = nullptr;
}

}  // namespace
