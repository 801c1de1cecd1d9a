#include "scenario/message/Snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/gpu/gpu.h"
#include "host/gpu/image/d3dx_image.h"
#include "platform/d3d/d3d_texture.h"
#include "scenario/state/ScenarioState.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

// The snapshot as the thumbnail file holds it: rows top first, 0xRRGGBB.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

Picture SnapshotAsBmp() {
  Picture p;
  D3DTexture* t = Script::SnapshotTexture();
  if (!t) return p;
  IDirect3DSurface9* level = nullptr;
  std::vector<std::uint8_t> bmp;
  if (FAILED(t->Texture2D()->GetSurfaceLevel(0, &level))) return p;
  const HRESULT hr = D3DXSaveSurfaceToFileInMemory(bmp, D3DXIFF_BMP, level, nullptr, nullptr);
  level->Release();
  if (FAILED(hr) || bmp.size() < 54) return p;
  std::uint32_t offset = 0;
  std::int32_t width = 0, height = 0;
  std::uint16_t bits = 0;
  std::memcpy(&offset, &bmp[10], 4);
  std::memcpy(&width, &bmp[18], 4);
  std::memcpy(&height, &bmp[22], 4);
  std::memcpy(&bits, &bmp[28], 2);
  if (bits != 24 && bits != 32) return p;
  const int rows = height < 0 ? -height : height;
  const std::size_t stride = (static_cast<std::size_t>(width) * (bits / 8) + 3) & ~std::size_t{3};
  if (bmp.size() < offset + stride * rows) return p;
  p.width = width;
  p.height = rows;
  p.rgb.resize(static_cast<std::size_t>(width) * rows);
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = &bmp[offset + stride * (height < 0 ? y : rows - 1 - y)];
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* px = row + static_cast<std::size_t>(x) * (bits / 8);
      p.rgb[static_cast<std::size_t>(y) * width + x] = px[2] << 16 | px[1] << 8 | px[0];
    }
  }
  return p;
}

// Near a colour within the 5 bits a channel of the capture may keep.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    if (d > 8 || d < -8) return false;
  }
  return true;
}

class SnapshotGl : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    Script::ReleaseSnapshots();
    StartDevice(1280, 720);
  }
  void TearDown() override {
    host::gpu::set_pixels_unseen(false);
    Script::ReleaseSnapshots();
    GlDeviceTest::TearDown();
  }
  // A frame: one colour above, another below the middle of the screen.
  void DrawFrame(D3DCOLOR above, D3DCOLOR below) {
    D3DRECT top{0, 0, 1280, 360}, bottom{0, 360, 1280, 720};
    device()->Clear(1, &top, D3DCLEAR_TARGET, above, 1.0f, 0);
    device()->Clear(1, &bottom, D3DCLEAR_TARGET, below, 1.0f, 0);
  }
};

// The snapshot is the picture area of the frame, its top at the top of the
// thumbnail, 256 x 144.
TEST_F(SnapshotGl, TheSnapshotIsTheFrameUprightAndSmall) {
  DrawFrame(0xFFFF0000, 0xFF0000FF);
  ASSERT_TRUE(Script::CaptureSnapshot());
  const Picture p = SnapshotAsBmp();
  ASSERT_EQ(p.width, 256);
  ASSERT_EQ(p.height, 144);
  EXPECT_TRUE(Near(p.at(10, 10), 0xFF0000)) << std::hex << p.at(10, 10);
  EXPECT_TRUE(Near(p.at(245, 60), 0xFF0000)) << std::hex << p.at(245, 60);
  EXPECT_TRUE(Near(p.at(10, 80), 0x0000FF)) << std::hex << p.at(10, 80);
  EXPECT_TRUE(Near(p.at(245, 135), 0x0000FF)) << std::hex << p.at(245, 135);
}

// A frame drawn while nobody sees the pixels writes none: its snapshot is of
// whatever the back buffer held before (black in a headless run that never
// drew), which is why the frame that ends with a snapshot draws its pixels.
// The copy itself, into a texture, is made all the same. Seen again, the
// frame is what the snapshot shows.
TEST_F(SnapshotGl, AFrameDrawnUnseenIsNotInItsSnapshot) {
  host::gpu::set_pixels_unseen(true);
  DrawFrame(0xFF00FF00, 0xFF00FF00);
  ASSERT_TRUE(Script::CaptureSnapshot());
  Picture p = SnapshotAsBmp();
  ASSERT_EQ(p.width, 256);
  EXPECT_TRUE(Near(p.at(128, 72), 0x000000)) << std::hex << p.at(128, 72);

  host::gpu::set_pixels_unseen(false);
  DrawFrame(0xFFFF0000, 0xFF0000FF);
  host::gpu::set_pixels_unseen(true);
  DrawFrame(0xFF00FF00, 0xFF00FF00);
  ASSERT_TRUE(Script::CaptureSnapshot());
  p = SnapshotAsBmp();
  EXPECT_TRUE(Near(p.at(128, 20), 0xFF0000)) << std::hex << p.at(128, 20);
  EXPECT_TRUE(Near(p.at(128, 120), 0x0000FF)) << std::hex << p.at(128, 120);

  host::gpu::set_pixels_unseen(false);
  DrawFrame(0xFF00FF00, 0xFFFFFF00);
  ASSERT_TRUE(Script::CaptureSnapshot());
  p = SnapshotAsBmp();
  EXPECT_TRUE(Near(p.at(128, 20), 0x00FF00)) << std::hex << p.at(128, 20);
  EXPECT_TRUE(Near(p.at(128, 120), 0xFFFF00)) << std::hex << p.at(128, 120);
}

// A snapshot is scaled down only when it is read, but it is of the frame it
// was taken at: the frames drawn after it do not show, and of two taken
// before a read the later one does.
TEST_F(SnapshotGl, ASnapshotReadLaterIsOfTheFrameItWasTakenAt) {
  DrawFrame(0xFFFF0000, 0xFF0000FF);
  ASSERT_TRUE(Script::CaptureSnapshot());
  DrawFrame(0xFF00FF00, 0xFF00FF00);
  Picture p = SnapshotAsBmp();
  EXPECT_TRUE(Near(p.at(128, 20), 0xFF0000)) << std::hex << p.at(128, 20);
  EXPECT_TRUE(Near(p.at(128, 120), 0x0000FF)) << std::hex << p.at(128, 120);

  DrawFrame(0xFFFFFF00, 0xFF00FFFF);
  ASSERT_TRUE(Script::CaptureSnapshot());
  DrawFrame(0xFF00FF00, 0xFF00FF00);
  ASSERT_TRUE(Script::CaptureSnapshot());
  DrawFrame(0xFFFF0000, 0xFFFF0000);
  p = SnapshotAsBmp();
  EXPECT_TRUE(Near(p.at(128, 20), 0x00FF00)) << std::hex << p.at(128, 20);
  EXPECT_TRUE(Near(p.at(128, 120), 0x00FF00)) << std::hex << p.at(128, 120);
}

}  // namespace
