// List menus drawn: DrawAll leaves the device as it found it, and the cursor
// bar pulses its alpha on GL.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/d3d/d3d_application.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/list_menu/list_menu.h"
#include "ui/ui_hooks.h"
#include "tests/support/ui_tables.h"

namespace {

// Builds list menus with empty item texts and draws them through the static CMenu::DrawAll. One
// fixture uses the null device and compares the device state and the draw depth before and after;
// the other reads pixels of the cursor bar on GL. MakeDrawnMenu adds the items first, then sets
// the width and lays the menu out again. Menus are found through the global CMenu::List, so both
// fixtures delete what is left there before the device goes.
CMenu* MakeDrawnMenu(int rows, int width) {
  CMenu* m = CMenu::Create(new CMenu(), 40, 0, 0, 30, nullptr, nullptr, 0);
  for (int i = 0; i < rows; ++i) {
    CMenuItem item{};
    item.text = "";
    item.colour = 0xFFFFFFFF;
    m->AddItem(item);
  }
  m->width = width;
  m->Layout();
  return m;
}

class ListMenuDrawHygiene : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    test_support::fill_ui_tables();
  }
  void TearDown() override {
    while (!CMenu::List().empty()) delete CMenu::List().back();
    // Frame images belong to the class and not to a menu, so deleting the menus does not release
    // them. They go while the device still exists.
    CMenu::ReleaseFrameImages();
    files_.reset();
    DeviceTest::TearDown();
  }
  std::unique_ptr<d3d_test::PictureFiles> files_ = std::make_unique<d3d_test::PictureFiles>();
};

TEST_F(ListMenuDrawHygiene, DrawAllLeavesEveryDeviceStateAndTheDrawDepthAsItFoundThem) {
  // Five numbered pictures, frame0 to frame4, stand behind the one name without a number that
  // SetFrameImages gets.
  for (int i = 0; i < 5; ++i) files_->Png("bmp\\frame" + std::to_string(i) + ".png", 32, 32);
  CMenu::SetFrameImages("bmp\\frame.png");
  CMenu* back = MakeDrawnMenu(6, 120);
  back->height = 60;
  back->flags |= CMenu::kBokeh | CMenu::kPointerFollows;
  // Height and flags were changed after MakeDrawnMenu's layout, so the menu is laid out again.
  back->Layout();
  CMenu* front = MakeDrawnMenu(3, 100);
  front->Activate();
  device()->SetRenderState(D3DRS_ALPHAREF, 0x33);
  device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  g_2DDepth = 0.5f;
  // Taken after the menus are set up, so only what DrawAll changes can make a difference.
  const ui_test::FullState before(device());
  CMenu::DrawAll();
  EXPECT_TRUE(before == ui_test::FullState(device()));
  EXPECT_EQ(0.5f, g_2DDepth);
  EXPECT_TRUE(back->flags & CMenu::kDrawn);
  EXPECT_TRUE(front->flags & CMenu::kDrawn);
  EXPECT_FALSE(front->flags & CMenu::kMovePointer);
}

class ListMenuBarDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    while (!CMenu::List().empty()) delete CMenu::List().back();
    GlDeviceTest::TearDown();
  }
};

TEST_F(ListMenuBarDrawTest, TheCursorBarAddsBlueByItsPulsingAlpha) {
  StartDevice(320, 240);
  // Without a GL device there are no pixels to read, and the test ends here.
  if (!app_) return;
  test_support::fill_ui_tables();
  ui::UiHooks().BalloonEnable = [] { return false; };
  ListMenuEnv().back_buffer_width = 320;
  ListMenuEnv().back_buffer_height = 240;
  CMenu* m = MakeDrawnMenu(3, 100);
  m->current = 1;
  m->Activate();  // the pulse starts at full alpha
  // The probe point is the middle of the current row's rectangle, taken from the layout and not
  // from fixed numbers.
  RECT bar{};
  m->GetItemRect(&bar, 1);
  const UINT x = static_cast<UINT>((bar.left + bar.right) / 2), y = static_cast<UINT>((bar.top + bar.bottom) / 2);
  CMenu::DrawAll();
  EXPECT_EQ(0xFF0000A0u, BackBufferPixel(x, y));
  EXPECT_EQ(0xFF000000u, BackBufferPixel(x, y + 30));  // the next row has no bar
  // A sixth of a turn later the alpha is |cos(pi / 3)|: half the blue is added.
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // The bar is added to what is there, so the picture was cleared first. Input gets pi / 6, and
  // the pulse's angle is twice that.
  CMenu::Input(std::acos(-1.0) / 6);
  CMenu::DrawAll();
  const int blue = static_cast<int>(BackBufferPixel(x, y) & 0xFF);
  // Half of full alpha is about 127, so 160 * 127 / 255 gives 79 in whole numbers; one step either
  // way allows for rounding.
  EXPECT_NEAR(0xA0 * 127 / 255, blue, 1);
  ListMenuEnv() = list_menu_env_t{};
}

}  // namespace
