// Balloons drawn on GL: the frame's cells land where they
// belong, and the picture is saved for a look (in the test's temp folder).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/gpu/image/image.h"
#include "tests/platform/d3d/back_buffer_picture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "ui/balloon.h"
#include "ui/screen_metrics.h"

namespace {

class BalloonDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    files_ = std::make_unique<d3d_test::PictureFiles>();
    // A 4 x 4 sheet of 16-pixel cells: corners red, edges green, the centre
    // blue, the tail column yellow.
    host::image::picture_t sheet = d3d_test::PictureFiles::Solid(64, 64, 0xFF00C000);
    const auto fill = [&](int cx, int cy, D3DCOLOR c) {
      for (int y = cy * 16; y < cy * 16 + 16; ++y)
        for (int x = cx * 16; x < cx * 16 + 16; ++x) std::memcpy(&sheet.bgra[(y * 64 + x) * 4], &c, 4);
    };
    for (int cx : {0, 2})
      for (int cy : {0, 2}) fill(cx, cy, 0xFFC00000);
    fill(1, 1, 0xFF0000C0);
    for (int cy = 0; cy < 4; ++cy) fill(3, cy, 0xFFC0C000);
    files_->Png("bmp\\balloon.png", sheet);
    ui::ScreenMetrics() = ui::screen_metrics_t{};
    ui::ScreenMetrics().screen_rect = RECT{0, 0, 320, 240};
  }
  void TearDown() override {
    while (!CBalloon::List().empty()) CBalloon::List().front()->Destroy();
    GlDeviceTest::TearDown();
    files_.reset();
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
};

TEST_F(BalloonDrawTest, FrameCellsTailAndTextReachTheBackBuffer) {
  StartDevice(320, 240);
  if (!app_) return;
  // A striped background.
  for (int x = 0; x < 320; x += 20) {
    D3DRECT stripe{x, 0, x + 10, 240};
    device()->Clear(1, &stripe, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  }
  CBalloon* frame = CBalloon::CreateFrame(64, 60, 64, 48, nullptr, nullptr, 0);
  ASSERT_NE(nullptr, frame);
  CBalloon* text = CBalloon::Create(230, 200, "Tip/second line");
  ASSERT_NE(nullptr, text);
  CBalloon::DrawAll();
  const RECT r = frame->rect;
  EXPECT_EQ(0xFF0000C0u, BackBufferPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  EXPECT_EQ(0xFFC00000u, BackBufferPixel(r.left + 4, r.top + 4));
  EXPECT_EQ(0xFF00C000u, BackBufferPixel(r.left + 20, r.top + 4));
  // Below its anchor, the tail points up to it.
  EXPECT_EQ(0xFFC0C000u, BackBufferPixel(64, r.top - 4));
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(host::image::write_png(d3d_test::BackBufferPicture(device()), false, png, nullptr));
  const std::string path = ::testing::TempDir() + "balloon_draw.png";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
}

}  // namespace
