// List menus driven by scripted input frames: key repeat, the release latch,
// the wheel, clicks and the pointer's moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/frame_input.h"
#include "core/input_info.h"
#include "host/input/input_types.h"
#include "host/win/win_types.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/core_surroundings_double.h"
#include "tests/support/log_capture.h"
#include "tests/support/main_window.h"
#include "ui/list_menu/list_menu.h"
#include "ui/ui_hooks.h"
#include "tests/support/ui_tables.h"

namespace {

// Every event a menu sent, and the answers the test wants given.
struct Recorder {
  // Kept in the order sent, so a test can look at the last event as well as count a code.
  std::vector<std::pair<int, intptr_t>> events;
  // Keyed by event code. A code with no entry is answered 0, so a test needs to list just the
  // events it wants refused.
  std::map<int, int> answers;
  int Count(int code) const {
    int n = 0;
    for (const auto& e : events) n += e.first == code;
    return n;
  }
  // The menu hands back the user pointer given at creation, which must be a live Recorder for as
  // long as the menu can send events. The event is recorded before the answer is looked up, so a
  // refused event is counted too.
  static int Callback(CMenu*, int code, intptr_t arg, void* user) {
    auto* r = static_cast<Recorder*>(user);
    r->events.emplace_back(code, arg);
    const auto it = r->answers.find(code);
    return it == r->answers.end() ? 0 : it->second;
  }
};

class ListMenuInputTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Delays that add up exactly in sixteenths of a second.
    in_.settings.first_delay = 0.5;
    // At the default frame of 0.0625 s the first delay lasts 8 frames and the interval 2. These
    // are binary fractions, so the sums carry no rounding error that could shift a repeat by a
    // frame.
    in_.settings.repeat_interval = 0.125;
    in_.settings.wheel_step = 120;
    in_.settings.half_wheel_step = 60;
    in_.settings.half_wheel_step_less1 = 59;
    in_.connected = true;
    ListMenuEnv() = list_menu_env_t{};
    test_support::fill_ui_tables();
    ui::UiHooks().BalloonEnable = [] { return false; };
    // Parks the pointer away from the menus, so a frame in a test that never places it finds no
    // row under it.
    window_.move_pointer(-100, -100);
    // The wheel switch is program-wide; TearDown puts this value back for later tests.
    saved_wheel_ = ostrel::input_info::wheel_enabled();
    ostrel::input_info::wheel_enabled() = true;
  }
  void TearDown() override {
    while (!CMenu::List().empty()) delete CMenu::List().back();
    ostrel::input_info::wheel_enabled() = saved_wheel_;
    DeviceTest::TearDown();
  }
  // One frame: the keys held, with the test's changes for this frame only
  // (button states, wheel motion), handed to the input record at the frame's
  // clock, then the menus' input.
  void Frame(double dt = 0.0625, const std::function<void(ostrel::input_info::reading_t&)>& change = nullptr) {
    in_.clock += dt;
    ostrel::input_info::reading_t next = held_;
    if (change) change(next);
    // The record must take the new reading, at the advanced clock, before the menus' input runs;
    // the other way round the menus would act one frame late.
    in_.step(next);
    CMenu::Input(dt);
  }
  // Changes just the held state. Nothing reaches the menus until the next Frame copies it, and the
  // key stays down over all later frames until it is released here.
  void Hold(BYTE key, bool down) { held_.keys[key] = down; }
  CMenu* Make(int rows, Recorder* r, std::uint32_t flags = 0, int y = 100) {
    CMenu* m = CMenu::Create(new CMenu(), y, 0, 0, 30, &Recorder::Callback, r, flags);
    for (int i = 0; i < rows; ++i) {
      CMenuItem item{};
      item.text = "row";
      m->AddItem(item);
    }
    // Creation leaves the latch set, which would make the menu ignore keys until all were up.
    // Clearing it lets a test press a key in its first frame.
    ListMenuEnv().key_release_latch = 0;
    return m;
  }

  // Declared first, so they outlive the menus that call them.
  Recorder r, r2;
  ostrel::input_info::frame_input_t& in_ = ostrel::input_info::frame_input();
  ostrel::input_info::reading_t held_;
  test_support::main_window_t window_;
  bool saved_wheel_ = true;
};

TEST_F(ListMenuInputTest, HoldingDownRepeatsAfterTheDelayThenAtTheIntervalAndReturnDecidesOnce) {
  CMenu* m = Make(10, &r);
  m->Activate();
  Hold(DIK_DOWN, true);
  // The press in frame 0 moves to row 1. Frame 8 comes 8 x 0.0625 = 0.5 s later and gives the
  // first repeat, then frames 10 and 12 follow at 0.125 s each.
  const int expected[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4};
  for (int i = 0; i < 13; ++i) {
    Frame();
    EXPECT_EQ(expected[i], m->current) << "frame " << i;
  }
  Hold(DIK_DOWN, false);
  Hold(DIK_RETURN, true);
  // The last of these frames comes 0.3125 s after the press, inside the first delay, so event 1 is
  // sent for the press alone.
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(1, r.Count(1));
}

TEST_F(ListMenuInputTest, AMenuMadeWhileAKeyIsHeldWaitsUntilEveryKeyWasReleased) {
  Hold(DIK_DOWN, true);
  Frame();
  CMenu* m = Make(5, &r);
  ListMenuEnv().key_release_latch = 1;  // as Create leaves it
  m->Activate();
  // Twelve frames run past the 0.5 s delay, so without the latch both the press and its repeats
  // would have moved the cursor.
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(0, m->current);
  Hold(DIK_DOWN, false);
  // One frame with no key down is what opens the latch. Without it the second press would be a
  // continuation of the first.
  Frame();
  Hold(DIK_DOWN, true);
  Frame();
  EXPECT_EQ(1, m->current);
}

TEST_F(ListMenuInputTest, TheWheelMovesWholeRowsUnlessEvent13Refuses) {
  CMenu* m = Make(10, &r);
  m->height = 90;
  // Height is a plain field, so Layout has to run again for it to count. At 30 pixels a row, 90
  // pixels show 3 of the 10 rows.
  m->Layout();
  m->Activate();
  const auto notch = [](std::int32_t z) { return [z](ostrel::input_info::reading_t& next) { next.wheel = z; }; };
  // One notch of -120 is a whole wheel_step and scrolls one row, 30 pixels. Event 13 goes out with
  // argument 1 before the move is final, which is why an answer of 1 can stop it below.
  Frame(0.0625, notch(-120));
  EXPECT_EQ(30, m->scroll);
  ASSERT_EQ(1, r.Count(13));
  EXPECT_EQ(1, std::count(r.events.begin(), r.events.end(), std::make_pair(13, intptr_t{1})));
  Frame(0.0625, notch(0));
  EXPECT_EQ(30, m->scroll);
  Frame(0.0625, notch(120));
  EXPECT_EQ(0, m->scroll);
  r.answers[13] = 1;
  Frame(0.0625, notch(-120));
  EXPECT_EQ(0, m->scroll);
  // A device that reports a threshold but no step still steps (and stays in range).
  r.answers.clear();
  in_.settings.wheel_step = 0;
  Frame(0.0625, notch(-120));
  // The content height less the 90 visible pixels is the furthest scroll; the notch ends there and
  // not past it.
  EXPECT_EQ(m->autoHeight - 90, m->scroll);
}

TEST_F(ListMenuInputTest, AClickOnACursorRowBeyondTheItemsIsIgnoredAndLoggedOnce) {
  CMenu* m = Make(3, &r);
  m->height = 300;
  m->Layout();
  m->Activate();
  // Row 5 would span 150 to 180, inside the 300 pixels of height, so it has a rectangle although
  // there are just 3 items. Index -1 below asks for the cursor's row.
  m->current = 5;
  RECT row{};
  ASSERT_EQ(1, m->GetItemRect(&row, -1));
  window_.move_pointer((row.left + row.right) / 2, (row.top + row.bottom) / 2);
  test_support::log_capture_t log;
  const auto press = [](bool down) { return [down](ostrel::input_info::reading_t& next) { next.mouse[0] = down; }; };
  Frame(0.0625, press(true));
  // The release makes the next frame a second click, not a longer first one, so the log is given a
  // chance to repeat itself.
  Frame(0.0625, press(false));
  Frame(0.0625, press(true));
  EXPECT_EQ(0, r.Count(1));
  const std::string text = log.text();
  const auto first = text.find("beyond the items");
  ASSERT_NE(std::string::npos, first);
  EXPECT_EQ(std::string::npos, text.find("beyond the items", first + 1));
}

TEST_F(ListMenuInputTest, AClickOnTheCursorRowDecides) {
  CMenu* m = Make(3, &r);
  m->Activate();
  RECT row{};
  m->GetItemRect(&row, -1);
  window_.move_pointer((row.left + row.right) / 2, (row.top + row.bottom) / 2);
  Frame(0.0625, [](ostrel::input_info::reading_t& next) { next.mouse[0] = true; });
  ASSERT_EQ(1, r.Count(1));
  EXPECT_EQ(1, std::count(r.events.begin(), r.events.end(), std::make_pair(1, intptr_t{0})));
}

TEST_F(ListMenuInputTest, MovingThePointerOverAnotherMenusRowMakesItCurrentAndActive) {
  Recorder& ra = r;
  Recorder& rb = r2;
  CMenu* a = Make(3, &ra, 0, 100);
  CMenu* b = Make(3, &rb, 0, 400);
  b->Activate();
  const std::vector<int>& modes = ostrel::test::core_surroundings_double_t::get().cursor_modes;
  // 45 pixels below the top at 30 a row is the middle of row 1. The message carries y in the high
  // word and x in the low one.
  const int x = (a->listRect.left + a->listRect.right) / 2, y = a->listRect.top + 45;
  EXPECT_EQ(0, CMenu::WindowMessage(nullptr, WM_MOUSEMOVE, 0, static_cast<LPARAM>((y << 16) | x)));
  EXPECT_EQ(1, modes.empty() ? 0 : modes.back());
  EXPECT_EQ(a, CMenu::Active());
  EXPECT_EQ(1, a->current);
  EXPECT_EQ(1, ra.Count(3));
  EXPECT_GE(rb.Count(14), 1);
  // Losing the active place is told to b by an event with argument -1, its last one.
  EXPECT_EQ(-1, rb.events.back().second);
  // A skipped row is not pointed at.
  a->items[2]->flags = CMenuItem::kSkipped;
  // 75 pixels down falls in row 2, which is now skipped, so the cursor keeps row 1.
  CMenu::MouseMove(x, a->listRect.top + 75);
  EXPECT_EQ(1, a->current);
}

TEST_F(ListMenuInputTest, WindowDestructionReleasesTheFramePictures) {
  d3d_test::PictureFiles files;
  for (int i = 0; i < 5; ++i) files.Png("bmp\\frame" + std::to_string(i) + ".png", 16, 16);
  CMenu::SetFrameImages("bmp\\frame.png");
  CMenu* before = Make(1, &r);
  EXPECT_NE(nullptr, before->pictures[0]);
  // Drops the shared frame pictures, so a menu made afterwards gets none.
  EXPECT_EQ(0, CMenu::WindowMessage(nullptr, WM_DESTROY, 0, 0));
  CMenu* after = Make(1, &r);
  EXPECT_EQ(nullptr, after->pictures[0]);
  // Both menus go here, while the local picture files still exist.
  delete before;
  delete after;
}

}  // namespace
