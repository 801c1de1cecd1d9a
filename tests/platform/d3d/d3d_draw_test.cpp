// The 2D quads drawn for real on the GL back end (off-screen), read back from
// the back buffer.
#include <gtest/gtest.h>

#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

class DrawTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override { StartDevice(640, 360); }
  D3DCOLOR Pixel(UINT x, UINT y) { return BackBufferPixel(x, y); }

  // 64 x 32: red left half, green right half.
  D3DTexture* TwoColourTexture() { return d3d_test::TwoColourTexture(64, 32, 0xffff0000, 0xff00ff00); }
};

TEST_F(DrawTest, SourceRectanglesPickTheirPartOfThePicture) {
  D3DTexture* t = TwoColourTexture();
  const float left[4] = {100, 100, 200, 150}, right[4] = {300, 100, 400, 150};
  const float leftHalf[4] = {0, 0, 32, 32}, rightHalf[4] = {32, 0, 64, 32};
  ASSERT_EQ(S_OK, D3DTexture::Draw(t, left, rightHalf, 0xffffffff, 0.0f));
  ASSERT_EQ(S_OK, D3DTexture::Draw(t, right, leftHalf, 0xffffffff, 0.0f));
  // The picture is twice the texture's size: source rectangles stay in its pixels.
  t->imageWidth = 128;
  t->imageHeight = 64;
  const float scaled[4] = {100, 200, 200, 250}, pictureRight[4] = {64, 0, 128, 64};
  ASSERT_EQ(S_OK, D3DTexture::Draw(t, scaled, pictureRight, 0xffffffff, 0.0f));
  struct Case {
    UINT x, y;
    D3DCOLOR expected;
  } cases[] = {
      {150, 125, 0xff00ff00}, {350, 125, 0xffff0000}, {150, 225, 0xff00ff00}, {250, 125, 0xff000000},
      // Edges of [100, 200): pixel 100 is in, pixel 200 is out.
      {100, 100, 0xff00ff00}, {200, 125, 0xff000000}, {150, 150, 0xff000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(c.expected, Pixel(c.x, c.y));
  }
  t->Release();
}

TEST_F(DrawTest, RotationTurnsAboutTheCentreAndFillsAreUntextured) {
  D3DTexture* t = TwoColourTexture();
  const float bar[4] = {300, 100, 400, 120};  // 100 x 20, centre (350, 110)
  ASSERT_EQ(S_OK, D3DTexture::Draw(t, bar, nullptr, 0xffffffff, D3DX_PI / 2));
  EXPECT_NE(0xff000000u, Pixel(350, 70));   // now upright
  EXPECT_EQ(0xff000000u, Pixel(310, 110));  // where the flat bar was
  const float box[4] = {10, 10, 20, 20};
  ASSERT_EQ(S_OK, app_->ColorFill(box, 0xff0000ff));
  EXPECT_EQ(0xff0000ffu, Pixel(15, 15));
  EXPECT_EQ(0xff000000u, Pixel(25, 15));
  t->Release();
}

}  // namespace
