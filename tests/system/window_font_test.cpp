// The font holder: a window gets a font at the display's scale, the font
// goes back before another is given, and a window that is gone gets nothing.
#include "system/window_font.h"

#include <gtest/gtest.h>

#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "tests/system/system_fixture.h"

namespace {

class WindowFont : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    host::ui::dialog_template_t t;
    t.controls = {{1, host::ui::control_kind_t::edit, ""}, {2, host::ui::control_kind_t::edit, ""}};
    host::ui::register_dialog_template(kTemplate, t);
    dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kTemplate), g_MainWindow, &Proc, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    SystemTest::TearDown();
  }
  static INT_PTR Proc(HWND, UINT, WPARAM, LPARAM) { return 0; }
  HFONT font_of(int id) const { return reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog_, id, WM_GETFONT, 0, 0)); }

  static constexpr int kTemplate = 9701;
  HWND dialog_ = nullptr;
};

TEST_F(WindowFont, GivesAScaledFontAndTakesItBackBeforeTheNext) {
  LOGFONTA description{};
  description.lfWeight = 700;
  window_font_t holder;
  ASSERT_EQ(holder.set(GetDlgItem(dialog_, 1), description, 14), 1);
  ASSERT_EQ(font_of(1), holder.font());
  const LOGFONTA* given = host::ui::font_record(holder.font());
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->lfHeight, 14) << "14 points at the headless 96 DPI";
  EXPECT_EQ(given->lfWeight, 700);

  ASSERT_EQ(holder.set(GetDlgItem(dialog_, 2), description, 24), 1);
  EXPECT_EQ(font_of(1), nullptr) << "the first window no longer holds the deleted font";
  EXPECT_EQ(font_of(2), holder.font());

  holder.release();
  EXPECT_EQ(font_of(2), nullptr);
  EXPECT_EQ(holder.font(), nullptr);
}

// The height follows the vertical DPI of the display the window stands on:
// twice as tall at 192 DPI as at 96, and 96 when the display tells none.
TEST_F(WindowFont, TheHeightFollowsTheDisplaysDpi) {
  const struct {
    const char* name;
    float horizontal, vertical;
    LONG height;
  } cases[] = {{"96 DPI", 96, 96, 24}, {"192 DPI", 192, 192, 48}, {"vertical only", 96, 144, 36},
               {"none reported", 0, 0, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host::win::headless::set_display_dpi(c.horizontal, c.vertical));
    window_font_t holder;
    ASSERT_EQ(holder.set(GetDlgItem(dialog_, 1), LOGFONTA{}, 24), 1);
    const LOGFONTA* given = host::ui::font_record(holder.font());
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->lfHeight, c.height);
  }
  host::win::headless::set_display_dpi(96, 96);
}

TEST_F(WindowFont, AWindowThatIsGoneGetsNoFont) {
  window_font_t holder;
  ASSERT_EQ(holder.set(GetDlgItem(dialog_, 1), LOGFONTA{}, 12), 1);
  DestroyWindow(dialog_);
  // The old window is gone: nothing is sent to it, the font is still deleted.
  EXPECT_EQ(holder.set(GetDlgItem(dialog_, 1), LOGFONTA{}, 12), 0);
  EXPECT_EQ(holder.set(nullptr, LOGFONTA{}, 12), 0);
  EXPECT_EQ(holder.font(), nullptr);
}

}  // namespace
