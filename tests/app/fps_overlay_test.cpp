// The frame-rate overlay: its text from the frame counters and the display
// state, and its drawing at the game area's corner (GL device, off-screen).
#include "app/fps_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/frame.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "tests/platform/d3d/back_buffer.h"
#include "tests/platform/d3d/d3d_fixture.h"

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

class FpsOverlayDraw : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    g_FpsOverlay = 0;
    D3DFont::ReleaseAll();
    GlDeviceTest::TearDown();
  }
};

TEST_F(FpsOverlayDraw, DrawnInGreenAtTheGameAreaOnlyWhileSwitchedOn) {
  StartDevice(320, 240);
  if (IsSkipped()) return;
  device()->EndScene();
  const D3DVIEWPORT9 vp{0, 40, 320, 180, 0.0f, 1.0f};
  ASSERT_EQ(S_OK, app_->SetViewport(&vp));
  IDirect3DDevice9* d = device();

  // Green pixels in the overlay's corner of the game area, and above it.
  const auto greens = [&](int& above) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    DrawFpsOverlay();
    d->EndScene();
    const std::vector<D3DCOLOR> pixels = d3d_test::ReadBackBuffer(d);
    int inside = 0;
    above = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const D3DCOLOR p = pixels[i];
      if (((p >> 8) & 0xFF) > 128 && ((p >> 16) & 0xFF) < 64) (i / 320 < 40 ? above : inside) += 1;
    }
    return inside;
  };
  int above = 0;
  g_FpsOverlay = 0;
  EXPECT_EQ(0, greens(above));
  g_FpsOverlay = 1;
  EXPECT_GT(greens(above), 50);
  EXPECT_EQ(0, above);
}

}  // namespace
