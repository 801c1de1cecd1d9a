// The read modes' skip test and the page-end mark: Ctrl held over and
// switched off, "PauseInactive" with a dialog focused, the latch, the skip
// key and the pad; the mark's sprite following the modes through its begin
// and end animations, and the text mark that bobs where no sprite is.
#include "scenario/message/PageEndMark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/registry_store.h"
#include "core/frame_input.h"
#include "host/input/input_types.h"
#include "host/ui/ui.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/WindowFont.h"
#include "scenario/sprites/ISprite.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/core_surroundings_double.h"
#include "tests/support/main_window.h"
#include "tests/support/recording_font.h"
#include "tests/support/sprite_files.h"

namespace {

class SkipHeld : public ::testing::Test {
 protected:
  void SetUp() override { ostrel::input_info::frame_input().connected = true; }
  void TearDown() override { ResetKeyCustomCache(); }
  // The next poll with these keys and pad buttons down.
  static void Poll(std::initializer_list<int> keys, std::initializer_list<int> pad = {}) {
    ostrel::input_info::reading_t r;
    for (int k : keys) r.keys[static_cast<std::size_t>(k)] = true;
    for (int b : pad) r.pad[static_cast<std::size_t>(b)] = true;
    ostrel::input_info::frame_input().step(r);
  }
  test_support::main_window_t window;
  Script::ScenarioState& s = Script::GetScenarioState();
};

TEST_F(SkipHeld, CtrlHeldOverCountsOnlyOnceLetGo) {
  s.ctrlHeldOver = 1;
  Poll({DIK_LCONTROL});
  EXPECT_FALSE(Script::IsSkipKeyHeld());
  EXPECT_EQ(s.ctrlHeldOver, 1);
  Poll({});
  EXPECT_FALSE(Script::IsSkipKeyHeld());
  EXPECT_EQ(s.ctrlHeldOver, 0);  // let go: the flag is gone
  Poll({DIK_RCONTROL});
  EXPECT_TRUE(Script::IsSkipKeyHeld());
  // System flag 20 switches Ctrl off.
  s.ctrlSkipOff = 1;
  EXPECT_FALSE(Script::IsSkipKeyHeld());
}

TEST_F(SkipHeld, TheLatchTheSkipKeyAndThePadUnlessRefused) {
  const DWORD custom[7] = {0, 0, 0, 0, 0, 0, DIK_K};
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "custom", "KeyCustom", REG_BINARY, custom, sizeof custom));
  ResetKeyCustomCache();
  Script::ScenarioState latched;
  latched.skipLatched = 1;
  Script::ScenarioState input_off = latched;
  input_off.inputDisabled = 1;
  Script::ScenarioState skip_off = latched;
  skip_off.skipDisabled = 1;
  const struct {
    const char* name;
    Script::ScenarioState state;
    std::vector<int> keys;
    std::vector<int> pad;
    bool held;
  } cases[] = {
      {"nothing", {}, {}, {}, false},
      {"skip mode latched", latched, {}, {}, true},
      {"the skip key just pressed", {}, {DIK_K}, {}, true},
      {"pad button 2 down", {}, {}, {2}, true},
      {"input disabled", input_off, {DIK_LCONTROL}, {2}, false},
      {"skipping disabled", skip_off, {DIK_LCONTROL}, {2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s = c.state;
    Poll({});
    ostrel::input_info::reading_t r;
    for (int k : c.keys) r.keys[static_cast<std::size_t>(k)] = true;
    for (int b : c.pad) r.pad[static_cast<std::size_t>(b)] = true;
    ostrel::input_info::frame_input().step(r);
    EXPECT_EQ(Script::IsSkipKeyHeld(), c.held);
  }
  // The skip key counts as it goes down, not while held.
  s = {};
  Poll({DIK_K});
  Poll({DIK_K});
  EXPECT_FALSE(Script::IsSkipKeyHeld());
}

constexpr int kFocusDialog = 9711;
constexpr int kFocusEdit = 10;

INT_PTR FocusDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) SetFocus(GetDlgItem(dialog, kFocusEdit));
  return 0;
}

TEST_F(SkipHeld, PauseInactiveStopsEveryKindOfSkipWhileADialogHasTheFocus) {
  bool& pause = ostrel::test::core_surroundings_double_t::get().pause;
  pause = true;
  host::ui::dialog_template_t t;
  t.controls.push_back({kFocusEdit, host::ui::control_kind_t::edit, ""});
  host::ui::register_dialog_template(kFocusDialog, t);
  const HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kFocusDialog), g_MainWindow, &FocusDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(GetFocus(), GetDlgItem(dialog, kFocusEdit));
  s.skipLatched = 1;
  Poll({DIK_LCONTROL}, {2});
  EXPECT_FALSE(Script::IsSkipKeyHeld());
  pause = false;
  EXPECT_TRUE(Script::IsSkipKeyHeld());  // the setting off: the latch holds
  DestroyWindow(dialog);
}

// The mark's sprite: seven animations of two 100 ms frames each.
class PageEndMark : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    fonts = test_support::install_recording_fonts();
    Script::CurrentWindow().indicatorPoint = POINT{1000, 690};
  }
  void TearDown() override {
    Script::ReleasePageEndMark();
    Script::ReleaseMessageWindows();
    DeviceTest::TearDown();
  }
  void WriteMark() {
    std::vector<test_support::sprite_animation_t> animations;
    for (const char* name : {"STANDARD", "AUTO_BEGIN", "AUTO", "AUTO_END", "SKIP_BEGIN", "SKIP", "SKIP_END"})
      animations.push_back({name, "s100p1-2"});
    files.Raw("sprite\\tupa.spr", test_support::simple_sprite("SPA4", 2, 16, 16, animations).bytes());
    files.Png("sprite\\cells.png", 32, 16);
  }
  // The mark's sprite after `seconds` of steps.
  static ISprite& Step(double seconds) {
    ISprite* mark = Script::PageEndMarkSprite();
    for (double t = 0; t < seconds - 1e-9; t += 0.05) mark->Step(0.05);
    return *mark;
  }

  std::shared_ptr<test_support::font_record_t> fonts;
  d3d_test::PictureFiles files;
  Script::ScenarioState& s = Script::GetScenarioState();
};

TEST_F(PageEndMark, AFreshMarkStandsAtTheWindowsPointAndPlaysStandard) {
  WriteMark();
  ASSERT_TRUE(Script::CreatePageEndMark());
  ISprite* mark = Script::PageEndMarkSprite();
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(s.markState, 3u);
  EXPECT_EQ(mark->x, 1000.0f);
  EXPECT_EQ(mark->y, 690.0f);
  EXPECT_EQ(mark->z, 1.0f);
  EXPECT_EQ(mark->filter, 1u);
  // Hidden, it follows no mode.
  Script::SyncPageEndMarkMode();
  EXPECT_TRUE(mark->animation.empty());
  Script::ShowPageEndMark(true);
  EXPECT_TRUE(mark->flags & ISprite::kAutoDraw);
  Script::SyncPageEndMarkMode();
  EXPECT_EQ(mark->animation, "STANDARD");
  EXPECT_FALSE(mark->endHook);
  Script::ShowPageEndMark(false);
  EXPECT_FALSE(mark->flags & ISprite::kAutoDraw);
  EXPECT_EQ(s.markState & 2u, 0u);
}

TEST_F(PageEndMark, TheAnimationFollowsSkipAndAutoThroughTheirBeginsAndEnds) {
  WriteMark();
  ASSERT_TRUE(Script::CreatePageEndMark());
  Script::ShowPageEndMark(true);
  Script::SyncPageEndMarkMode();
  ISprite& mark = *Script::PageEndMarkSprite();
  s.skipActive = 1;
  Script::SyncPageEndMarkMode();
  EXPECT_EQ(mark.animation, "SKIP_BEGIN");
  EXPECT_EQ(Step(0.3).animation, "SKIP");
  EXPECT_EQ(Step(1.0).animation, "SKIP");  // it loops
  // Auto on while the mark plays skip: its begin, then its loop.
  Script::ToggleAuto();
  EXPECT_EQ(mark.animation, "AUTO_BEGIN");
  EXPECT_EQ(s.markModeShown, 1);
  EXPECT_EQ(Step(0.3).animation, "AUTO");
  s.skipActive = 0;
  Script::ToggleAuto();
  EXPECT_EQ(mark.animation, "AUTO_END");
  EXPECT_EQ(Step(0.3).animation, "STANDARD");
  EXPECT_EQ(Step(1.0).animation, "STANDARD");
  // The mark's own step notices auto mode changing under it.
  s.autoMode = 1;
  Step(0.05);
  EXPECT_EQ(mark.animation, "AUTO_BEGIN");
  EXPECT_EQ(s.markAutoSeen, 1);
}

TEST_F(PageEndMark, WithoutTheSpriteFileTheTextMarkBobs) {
  static std::int64_t now_ns = 0;
  SetClockSource([](std::int64_t& ns) {
    ns = now_ns;
    return true;
  });
  Script::EnsureWindowFont();
  ASSERT_TRUE(Script::CreatePageEndMark());  // no file: the text mark serves
  EXPECT_EQ(Script::PageEndMarkSprite(), nullptr);
  EXPECT_EQ(s.markState, 3u);
  // L = int(25 x -1.1) = -27: half a line left, a line up, and down by up to
  // four pixels with the clock.
  const struct {
    double ms;
    int y;
  } cases[] = {{0, 690 - 27}, {333 * M_PI / 6 + 1, 690 - 27 + 2}, {333 * M_PI / 2, 690 - 27 + 4}};  // the clock only goes on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    now_ns = static_cast<std::int64_t>(c.ms * 1e6);
    fonts->draws.clear();
    Script::UpdatePageEndMark();
    ASSERT_FALSE(fonts->draws.empty());
    EXPECT_EQ(fonts->draws[0], "shape 987," + std::to_string(c.y) + " FFC0C0C0 \xE2\x96\xBC");
  }
  // Hidden: nothing drawn; shown again with the page.
  Script::ShowPageEndMark(false);
  fonts->draws.clear();
  Script::UpdatePageEndMark();
  EXPECT_TRUE(fonts->draws.empty());
  // As a mark, even with the file there: no sprite is made.
  WriteMark();
  Script::ReleasePageEndMark();
  s.enterCursor.markSuppressed = 1;
  EXPECT_TRUE(Script::CreatePageEndMark());
  EXPECT_EQ(Script::PageEndMarkSprite(), nullptr);
  SetClockSource(nullptr);
}

}  // namespace
