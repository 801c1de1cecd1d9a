// The message window's button bar on a story page: the slide with
// "MsgBtnAutoHide" and its 90 % gate, the latched skip and auto buttons and
// their silent hover, press-leave-release, the refusal sound of a disabled
// button, the arrow keys wrapping along the bar, and the quick save and load
// commands handed to the system screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_input.h"
#include "host/input/input_types.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/sprites/ISprite.h"
#include "tests/support/service_doubles.h"
#include "tests/support/sprite_files.h"
#include "tests/support/story_stage.h"

namespace {

constexpr const char* kNames[] = {"SKIP", "AUTO", "LOG", "MENU", "SAVE", "QSAVE", "LOAD", "QLOAD"};

class ButtonBar : public test_support::StoryStage {
 protected:
  ButtonBar() : StoryStage(+[](lua_State*) {}) {}
  void SetUp() override {
    StoryStage::SetUp();
    screens = ostrel::test::scenario_screens_double_t::install();
    screens->menu_active = true;
    auto& settings = ostrel::input_info::frame_input().settings;
    settings.first_delay = 0.4;
    settings.repeat_interval = 0.1;
    settings.range_max = 1000;
    // The frame (cell 1) and one 40 x 20 cell a button, 50 pixels apart,
    // 30 pixels above the picture's bottom.
    test_support::sprite_file_t f;
    f.textures.push_back({"cells.png", 0});
    test_support::sprite_cell_t frame_cell;
    frame_cell.frame = 1;
    frame_cell.width = 64;
    frame_cell.height = 32;
    frame_cell.offset_y = -32;
    f.cells.push_back(frame_cell);
    f.animations.push_back({"FRAME", "p1"});
    for (int i = 0; i < Script::kButtonCount; ++i) {
      test_support::sprite_cell_t c;
      c.frame = static_cast<std::uint16_t>(i + 2);
      c.width = 40;
      c.height = 20;
      c.offset_x = static_cast<std::int16_t>(100 + 50 * i);
      c.offset_y = -30;
      f.cells.push_back(c);
      for (const char* state : {"ENABLE", "OVER", "DOWN", "DISABLE"})
        f.animations.push_back({std::string(kNames[i]) + "_" + state, std::string("p").append(std::to_string(i + 2))});
    }
    pictures_.Raw("sprite\\message.spr", f.bytes());
    pictures_.Png("sprite\\cells.png", 64, 32);
    script("start", "return nil");
    ASSERT_TRUE(start());
    frame();
    // A page waits for the player in the lower window.
    ASSERT_TRUE(Script::LoadMessageFrame());
    NewPage();
    window_->move_pointer(640, 100);
    frame();
  }

  // A page of one line waits for the player.
  static void NewPage() {
    Script::AppendText("a line");
    Script::EndPage(1, 0, false);
    ASSERT_TRUE(Script::IsButtonBarActive());
  }
  // The centre of button i as shown.
  static POINT Centre(int i) {
    RECT r{};
    EXPECT_TRUE(Script::ButtonRect(i, r)) << i;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Point(int i) {
    const POINT p = Centre(i);
    window_->move_pointer(p.x, p.y);
  }
  static POINT Pointer() {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(g_MainWindow, &p);
    return p;
  }
  void Mouse(bool down) {
    next_input().mouse[0] = down;
    frame();
  }

  std::shared_ptr<ostrel::test::scenario_screens_double_t> screens;
};

TEST_F(ButtonBar, TheBarSlidesAwayAndBackInAFifthOfASecondAndTakesClicksOnceNineTenthsIn) {
  Script::MessageValues().MsgBtnAutoHide = 1;
  ASSERT_EQ(Script::BarDirection(), 2);  // below the split line
  for (int n = 0; n < 6; ++n) frame();
  EXPECT_NEAR(state().buttonSlide, 0.5, 1e-6);
  for (int n = 0; n < 6; ++n) frame();
  EXPECT_EQ(state().buttonSlide, 0.0);
  // Hidden, the buttons stand one bar's height lower.
  EXPECT_FLOAT_EQ(Script::ButtonSprite(0)->y, 720.0f + 20.0f);

  // Back near the bar it slides in; a click on AUTO at 10/12 in does nothing.
  Point(Script::kButtonAuto);
  for (int n = 0; n < 9; ++n) frame();
  Mouse(true);
  EXPECT_NEAR(state().buttonSlide, 10.0 / 12, 1e-6);
  Mouse(false);
  EXPECT_EQ(state().autoMode, 0);
  // The ignored click paged on (and the page's advance moved the pointer off
  // the bar): on a new page, back at AUTO, it answers once 9/10 in.
  NewPage();
  Point(Script::kButtonAuto);
  ASSERT_GT(frames_until([&] { return state().buttonSlide >= 0.9; }, 12), 0);
  Mouse(true);
  Mouse(false);
  EXPECT_EQ(state().autoMode, 1);
  EXPECT_EQ(state().buttonSlide, 1.0);
}

TEST_F(ButtonBar, LatchedSkipAndAutoShowDownAndHoverSilently) {
  Script::ToggleSkip();
  frame();
  EXPECT_EQ(Script::ButtonStateOf(Script::kButtonSkip), Script::kButtonLatched);
  EXPECT_EQ(Script::ButtonSprite(Script::kButtonSkip)->animation, "SKIP_DOWN");
  const int hovers = Count("se004");
  Point(Script::kButtonSkip);
  frame();
  EXPECT_EQ(Count("se004"), hovers);
  Script::ToggleSkip();

  // Auto mode on a page whose wait it has taken over.
  NewPage();
  state().autoMode = 1;
  state().clickWait = 0;
  Point(Script::kButtonAuto);
  frame();
  EXPECT_EQ(Script::ButtonSprite(Script::kButtonAuto)->animation, "AUTO_DOWN");
  EXPECT_EQ(Count("se004"), hovers);
  Point(Script::kButtonQuickSave);  // another enabled button sounds
  frame();
  EXPECT_EQ(Count("se004"), hovers + 1);
}

TEST_F(ButtonBar, PressingLeavingAndReleasingDoesNothingAndADisabledButtonRefuses) {
  Point(Script::kButtonSave);
  Mouse(true);
  EXPECT_EQ(Script::ButtonStateOf(Script::kButtonSave), Script::kButtonDown);
  window_->move_pointer(640, 100);
  frame();
  next_input().mouse[0] = true;
  frame();
  EXPECT_EQ(Script::ButtonStateOf(Script::kButtonSave), Script::kButtonNormal);
  Mouse(false);
  EXPECT_TRUE(screens->journal().empty());
  EXPECT_EQ(state().clickWait, 1) << "the release was the bar's, not a page advance";

  // No quick save yet: QLOAD is disabled and refuses a press once.
  ASSERT_FALSE(Script::ButtonEnabledFlag(Script::kButtonQuickLoad));
  EXPECT_EQ(Script::ButtonSprite(Script::kButtonQuickLoad)->animation, "QLOAD_DISABLE");
  Point(Script::kButtonQuickLoad);
  frame();
  const int refusals = Count("se003");
  Mouse(true);
  Mouse(false);
  EXPECT_EQ(Count("se003"), refusals + 1);
  EXPECT_TRUE(screens->journal().empty());
  EXPECT_EQ(state().clickWait, 1);
}

TEST_F(ButtonBar, RightFromTheLastButtonWrapsToTheFirst) {
  Point(Script::kButtonQuickLoad);
  frame();
  press({DIK_RIGHT});
  frame();
  const POINT first = Centre(Script::kButtonSkip);
  EXPECT_EQ(Pointer().x, first.x);
  EXPECT_EQ(Pointer().y, first.y);
  // Held, it repeats only after the first delay.
  press({DIK_RIGHT});
  frame();
  EXPECT_EQ(Pointer().x, first.x);
  // Left goes back the other way, wrapping again.
  frame();
  press({DIK_LEFT});
  frame();
  EXPECT_EQ(Pointer().x, Centre(Script::kButtonQuickLoad).x);
}

TEST_F(ButtonBar, QuickSaveAsksNothingAndQuickLoadAsksFirst) {
  Point(Script::kButtonQuickSave);
  Mouse(true);
  Mouse(false);
  EXPECT_TRUE(Script::ButtonClicked(Script::kButtonQuickLoad, true));
  EXPECT_TRUE(Script::ButtonClicked(Script::kButtonMenu, true));
  EXPECT_EQ(screens->journal(), (std::vector<std::string>{"OnSaveLoadCommand(40400, -1, 0)",
                                                          "OnSaveLoadCommand(40200, 1, 0)", "ToggleSystemMenu()"}));
  // A refused menu button sounds "se003" once.
  screens->menu_active = false;
  const int refusals = Count("se003");
  EXPECT_FALSE(Script::ButtonClicked(Script::kButtonSave, true));
  EXPECT_EQ(Count("se003"), refusals + 1);
}

}  // namespace
