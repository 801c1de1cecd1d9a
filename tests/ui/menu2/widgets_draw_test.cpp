// The widget container's frame on GL: a widget of a group behind is hidden
// exactly where a widget in front covers it.
#include <gtest/gtest.h>

#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/menu2/widget_fixture.h"

namespace {

class WidgetStencilDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    back_.reset();
    front_.reset();
    widget_test::ResetWidgets();
    GlDeviceTest::TearDown();
    g_PresentParameters = saved_;
  }
  // A red widget behind and a half transparent green one in front,
  // overlapping it from (50, 50) to (90, 90); false without a device.
  bool StartTwoGroups() {
    g_PresentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    StartDevice(160, 120);
    if (!app_) return false;
    widget_test::ResetWidgets();
    back_ = std::make_shared<widget_test::TestWidget>(nullptr, "back");
    back_->fill = true;
    back_->box = RECT{10, 10, 90, 90};
    back_->colour = 0xFFFF0000;
    front_ = std::make_shared<widget_test::TestWidget>(nullptr, "front");
    front_->fill = true;
    front_->box = RECT{50, 50, 130, 110};
    front_->colour = 0x8000FF00;  // half transparent: what lies under it shows through
    menu2::CWidgets::GetInstance().BringToFront(front_.get());
    return true;
  }
  void DrawFrame() {
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    menu2::CWidgets::GetInstance().Frame();
    menu2::CWidgets::GetInstance().EndFrame();
  }
  D3DPRESENT_PARAMETERS saved_ = g_PresentParameters;
  std::shared_ptr<widget_test::TestWidget> back_, front_;
};

TEST_F(WidgetStencilDrawTest, ABackWidgetIsHiddenOnlyWhereAFrontWidgetCoversIt) {
  if (!StartTwoGroups()) return;
  DrawFrame();
  EXPECT_EQ(0xFFFF0000u, BackBufferPixel(30, 30));  // back only
  const D3DCOLOR overlap = BackBufferPixel(70, 70);
  EXPECT_LE((overlap >> 16) & 0xFF, 1u);  // no red under the front widget
  EXPECT_NEAR(0x80, static_cast<int>((overlap >> 8) & 0xFF), 2);
  const D3DCOLOR front_only = BackBufferPixel(110, 100);
  EXPECT_NEAR(0x80, static_cast<int>((front_only >> 8) & 0xFF), 2);
  EXPECT_EQ(1, menu2::CWidgets::GetInstance().stencil_known);
}

// A frame leaves its masks in the stencil; the next one hides by its own
// masks alone, whatever the last one left where it draws. (The back widget
// marks no stencil, so nothing of its own overwrites what was left.)
TEST_F(WidgetStencilDrawTest, AFrameHidesOnlyByItsOwnMasksWhateverTheLastFrameLeft) {
  if (!StartTwoGroups()) return;
  back_->fill_mask = false;
  DrawFrame();
  front_->box = RECT{0, 0, 40, 40};
  DrawFrame();
  EXPECT_EQ(0xFFFF0000u, BackBufferPixel(70, 70));  // covered by the front one frame before
  const D3DCOLOR overlap = BackBufferPixel(20, 20);
  EXPECT_LE((overlap >> 16) & 0xFF, 1u);
  EXPECT_NEAR(0x80, static_cast<int>((overlap >> 8) & 0xFF), 2);
}

}  // namespace
