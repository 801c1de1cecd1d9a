// The blurred backdrop on the null device: its shared texture, its size
// limits, the device reset and state hygiene.
#include "ui/menu2/bokeh.h"

#include <gtest/gtest.h>

#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/ui_fixture.h"

namespace {

class BokehTest : public d3d_test::DeviceTest {};

// The shared backdrop texture, or null.
D3DTexture* BokehTexture() {
  for (D3DTexture* t : D3DTexture::List())
    if (t->name == "Bokeh") return t;
  return nullptr;
}

TEST_F(BokehTest, HoldersShareOneTextureAndLeaveTheDeviceAsItWas) {
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device()->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  const ui_test::FullState before(device());
  std::shared_ptr<CVirtual> a, b;
  menu2::DrawBokeh(a, RECT{10, 10, 200, 120}, 0.5f);
  menu2::DrawBokeh(b, RECT{-50, -50, 40, 40}, 0.0f);  // clamped to the back buffer
  ASSERT_TRUE(std::dynamic_pointer_cast<menu2::bokeh_t>(a));
  EXPECT_TRUE(before == ui_test::FullState(device()));
  EXPECT_NE(nullptr, BokehTexture());
}

TEST_F(BokehTest, TinyRectanglesDrawNothingAndAResetRecreatesTheTexture) {
  std::shared_ptr<CVirtual> holder = std::make_shared<CVirtual>();
  menu2::DrawBokeh(holder, RECT{10, 10, 11, 100}, 1.0f);  // under 2 pixels wide
  ASSERT_TRUE(std::dynamic_pointer_cast<menu2::bokeh_t>(holder));  // replaced the foreign object
  EXPECT_EQ(nullptr, BokehTexture());
  menu2::DrawBokeh(holder, RECT{10, 10, 100, 100}, 1.0f);
  EXPECT_NE(nullptr, BokehTexture());
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  ASSERT_EQ(S_OK, g_D3DApplication->Reset(&params));
  EXPECT_EQ(nullptr, BokehTexture());
  menu2::DrawBokeh(holder, RECT{10, 10, 100, 100}, 1.0f);
  EXPECT_NE(nullptr, BokehTexture());
  holder.reset();
  EXPECT_EQ(nullptr, BokehTexture());
}

}  // namespace
