// The blurred backdrop on GL: black and white stripes come out grey.
#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/d3d/d3d_fixture.h"
#include "ui/menu2/bokeh.h"

namespace {

class BokehDrawTest : public d3d_test::GlDeviceTest {};

TEST_F(BokehDrawTest, StripesComeOutBlurred) {
  StartDevice(320, 240);
  if (!app_) return;
  for (int x = 0; x < 320; x += 4) {
    D3DRECT stripe{x, 0, x + 2, 240};
    device()->Clear(1, &stripe, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  }
  std::shared_ptr<CVirtual> backdrop;
  menu2::DrawBokeh(backdrop, RECT{100, 50, 260, 150}, 1.0f);
  // Inside: the stripes are smoothed into greys; outside they stay pure.
  const d3d_test::SurfacePixels frame = BackBufferPixels();
  int greys_inside = 0, greys_outside = 0;
  for (int x = 170; x < 178; ++x) {
    const D3DCOLOR c = frame(x, 100) & 0xFF;
    greys_inside += (c > 0x20 && c < 0xE0) ? 1 : 0;
  }
  for (int x = 20; x < 28; ++x) {
    const D3DCOLOR c = frame(x, 100) & 0xFF;
    greys_outside += (c > 0x20 && c < 0xE0) ? 1 : 0;
  }
  EXPECT_GE(greys_inside, 2);
  EXPECT_EQ(0, greys_outside);
}

}  // namespace
