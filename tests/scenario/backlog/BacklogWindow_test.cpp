// The backlog window's input with the story on top: opening at the newest
// or the oldest entries, the keys, the wheel and the pad, the highlight that
// moves before the list scrolls, closing past the newest entry, the scroll
// bar's thumb drag, the row click that replays or not, the sounds of each,
// and the scenario's time standing still while the window shows.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/frame_input.h"
#include "host/input/input_types.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/backlog/BacklogWindow.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/Timeline.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/voice/Voice.h"
#include "tests/scenario/layer/layer_fixture.h"
#include "tests/support/story_stage.h"
#include "core/sound/sound.h"
#include "ui/list_menu/list_menu.h"

namespace {

using ostrel::input_info::reading_t;

class BacklogWindow : public test_support::StoryStage {
 protected:
  BacklogWindow() : StoryStage(+[](lua_State*) {}) {}
  void SetUp() override {
    StoryStage::SetUp();
    pictures_.Png("bmp\\frame4.png", 64, 64);
    auto& settings = ostrel::input_info::frame_input().settings;
    settings.wheel_step = 120;
    settings.half_wheel_step = 60;
    settings.half_wheel_step_less1 = 59;
    settings.first_delay = 0.4;
    settings.repeat_interval = 0.1;
    settings.range_max = 1000;
    script("start", "return nil");
    ASSERT_TRUE(start());
    frame();
  }
  void TearDown() override {
    B().DestroyWindow();
    StoryStage::TearDown();
  }

  static Script::CBacklog& B() { return Script::CBacklog::GetInstance(); }
  static Script::CBacklogWindow& W() { return *B().Window(); }

  // n entries "entry 0" ... by "Mira", each with the voice given.
  static void Fill(int n, const char* voice = nullptr) {
    for (int i = 0; i < n; ++i) B().Record(("entry " + std::to_string(i)).c_str(), "Mira", voice, nullptr);
  }
  // The page waits for the player in the lower window.
  static void Waiting() {
    state().clickWait = 1;
    state().currentWindow = 0;
    Script::GetMessageWindow(0).displayState = 2;
  }

  // One poll with these keys (and the mouse), then the window's input;
  // whether it consumed the input.
  bool Step(std::initializer_list<int> keys = {}, int x = -10000, int y = -10000, bool left = false) {
    reading_t r;
    for (int k : keys) r.keys[static_cast<std::size_t>(k)] = true;
    r.mouse[0] = left;
    ostrel::input_info::frame_input().step(r);
    bool consumed = false;
    dt_ = kFrame;
    B().Input(x, y, dt_, consumed);
    return consumed;
  }
  // A key pressed for one step and let go at the next.
  bool Tap(int key) {
    const bool consumed = Step({key});
    Step();
    return consumed;
  }
  // A wheel notch up (positive) or down.
  bool Wheel(int notches) {
    state().wheelMark = notches * 121;
    return Step();
  }

  static std::vector<std::int32_t> Rows() { return {W().rows.begin(), W().rows.end()}; }

  double dt_ = 0;
};

TEST_F(BacklogWindow, OneEntrySitsInTheBottomSlotAndDownClosesWithTheCancelSound) {
  Fill(1);
  Waiting();
  EXPECT_FALSE(Tap(DIK_UP)) << "Up opens it (the newest at the bottom)";
  ASSERT_TRUE(B().IsOpen());
  EXPECT_EQ(Rows(), (std::vector<std::int32_t>{-1, -1, -1, 0}));
  EXPECT_EQ(W().cursor, 3);
  EXPECT_EQ(Count("se001"), 1);
  EXPECT_FALSE(B().ScrollUp(0)) << "nothing above the only entry";
  Tap(DIK_UP);
  EXPECT_EQ(W().cursor, 3);
  EXPECT_EQ(Count("se004"), 0);
  EXPECT_TRUE(Tap(DIK_DOWN)) << "past the newest entry: closed, input taken";
  EXPECT_FALSE(B().IsOpen());
  EXPECT_EQ(Count("se002"), 1);
  EXPECT_DOUBLE_EQ(state().wheelCoolDown, 0.5);
}

TEST_F(BacklogWindow, TenEntriesScrollByWheelKeysAndPages) {
  Fill(10);
  Waiting();
  const struct {
    const char* name;
    std::function<void()> act;
    std::int32_t top, cursor;
    int se004;  // highlight moves heard so far
  } steps[] = {
      {"opened at the newest", [this] { Tap(DIK_UP); }, 6, 3, 0},
      {"wheel up scrolls, the cursor stays", [this] { Wheel(1); }, 5, 3, 0},
      {"Up moves the cursor first", [this] { Tap(DIK_UP); }, 5, 2, 1},
      {"Up again", [this] { Tap(DIK_UP); Tap(DIK_UP); }, 5, 0, 3},
      {"Up on slot 0 scrolls", [this] { Tap(DIK_UP); }, 4, 0, 3},
      {"Page Down moves three entries", [this] { Tap(DIK_NEXT); }, 6, 0, 3},
      {"End highlights the newest", [this] { Tap(DIK_END); }, 6, 3, 4},
      {"Home goes to the oldest", [this] { Tap(DIK_HOME); }, 0, 0, 5},
      {"Down moves the cursor", [this] { Tap(DIK_DOWN); Tap(DIK_DOWN); Tap(DIK_DOWN); }, 0, 3, 8},
      {"Page Up at the oldest moves the cursor three slots", [this] { Tap(DIK_PRIOR); }, 0, 0, 9},
      {"the pad's stick down is Down", [this] {
         reading_t r;
         r.stick_y = 1000;
         ostrel::input_info::frame_input().step(r);
         bool consumed = false;
         double dt = kFrame;
         B().Input(-10000, -10000, dt, consumed);
         Step();
       }, 0, 1, 10},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(c.name);
    c.act();
    ASSERT_TRUE(B().IsOpen());
    EXPECT_EQ(W().top, c.top);
    EXPECT_EQ(W().cursor, c.cursor);
    EXPECT_EQ(Count("se004"), c.se004);
  }
  EXPECT_EQ(Rows(), (std::vector<std::int32_t>{0, 1, 2, 3}));
}

// Through the story's own frames: while the script waits on a layer whose
// timeline runs (as `_wait` leaves it), Up opens nothing; once the timeline
// has ended the same key opens the backlog.
TEST_F(BacklogWindow, ALayerWaitHoldsTheBacklogUntilTheLayersTimelineEnds) {
  Fill(3);
  ASSERT_EQ(S_OK, Script::CreateColourLayer("pane", 0xFFFFFFFF, 1, 64, 64));
  Script::CLayer* pane = Script::FindPictureLayer("pane");
  ASSERT_NE(pane, nullptr);
  pane->timeline = {layer_test::IntCommand(Script::kTimelineAlpha, 0, 10.0)};
  state().layerWait = "pane";
  const auto up = [this] {
    Waiting();
    press({DIK_UP});
    frame();
    frame();
  };
  up();
  EXPECT_FALSE(B().IsOpen()) << "refused during the layer wait";
  EXPECT_EQ(state().layerWait, "pane");
  pane->timeline.clear();
  up();
  EXPECT_TRUE(state().layerWait.empty()) << "the wait ends with the timeline";
  EXPECT_TRUE(B().IsOpen());
  Script::ClearLayers(nullptr);
}

TEST_F(BacklogWindow, HomeFromTheClosedStateOpensAtTheOldest) {
  Fill(10);
  Tap(DIK_HOME);
  EXPECT_FALSE(B().IsOpen()) << "only while a page waits for the player";
  Waiting();
  Tap(DIK_HOME);
  ASSERT_TRUE(B().IsOpen());
  EXPECT_EQ(W().top, 0);
  EXPECT_EQ(W().cursor, 0);
  EXPECT_EQ(Count("se001"), 1);
  EXPECT_EQ(Script::GetMessageWindow(0).displayState, 0) << "the window steps aside";
}

TEST_F(BacklogWindow, EscapeClosesWithTheCancelSoundAndHoldsTheWheel) {
  Fill(3);
  Waiting();
  B().Open(false);
  double dt = kFrame;
  bool consumed = false;
  ostrel::input_info::frame_input().step(reading_t{});
  B().Input(-10000, -10000, dt, consumed);
  EXPECT_EQ(dt, std::numeric_limits<double>::min()) << "the scenario's time stands still";
  EXPECT_TRUE(Tap(DIK_ESCAPE));
  EXPECT_FALSE(B().IsOpen());
  EXPECT_EQ(Count("se002"), 1);
  EXPECT_DOUBLE_EQ(state().wheelCoolDown, 0.5);
  EXPECT_EQ(Script::GetMessageWindow(0).displayState, 2) << "the window comes back";
  // The window object fades out; its draw destroys it.
  ASSERT_NE(B().Window(), nullptr);
  Script::MessageValues().AdvEffectEnable = 0;
  B().Draw();
  EXPECT_NE(B().Window(), nullptr) << "0.2 s of fade are left";
  for (int i = 0; i < 13; ++i) Step({});
  B().Draw();
  EXPECT_EQ(B().Window(), nullptr);
  Script::MessageValues().AdvEffectEnable = 1;
}

TEST_F(BacklogWindow, TheThumbSnapsBackWhenTheMouseLeavesItSideways) {
  Fill(10);
  Waiting();
  B().Open(false);
  const Script::BacklogScrollBar& bar = W().scrollBar;
  ASSERT_TRUE(bar.shown);
  ASSERT_EQ(bar.range, 6);
  ASSERT_EQ(bar.position, 6);
  const RECT start = bar.thumbRect;
  const int x = (start.left + start.right) / 2, y = (start.top + start.bottom) / 2;
  Step({}, x, y, true);
  ASSERT_NE(bar.dragStart, Script::BacklogScrollBar::kNoDrag);
  Step({}, x, y - bar.trackLength / 2, true);
  EXPECT_EQ(W().top, 3) << "half the track up";
  EXPECT_LT(bar.thumbRect.top, start.top);
  Step({}, start.right + 427, y - bar.trackLength / 2, true);
  EXPECT_EQ(bar.thumbRect.top, start.top) << "too far sideways: back where the drag began";
  EXPECT_EQ(W().top, 6);
  Step({}, start.right + 427, y, false);
  EXPECT_EQ(bar.dragStart, Script::BacklogScrollBar::kNoDrag);
}

TEST_F(BacklogWindow, AClickOnAMutedRowMovesTheHighlightAndReplaysNothing) {
  Fill(4, "Vl_gone");
  Waiting();
  B().Open(false);
  const Script::MessageMetrics m = Script::Metrics();
  const int quarter = (m.picture.bottom - m.picture.top) / 4;
  const int x = m.picture.left + 10, row1 = m.picture.top + quarter + quarter / 2;
  ostrel::sound::volume_levels().voice = 0;
  Step({}, x, row1 - quarter);
  EXPECT_TRUE(Step({}, x, row1, true)) << "the click is taken";
  EXPECT_EQ(W().cursor, 1);
  EXPECT_TRUE(Script::PlayingVoices().empty());
  Step({}, x, row1, false);
  // With the voices on, a voice file that no longer loads is skipped.
  ostrel::sound::volume_levels().voice = 10000;
  log.clear();
  EXPECT_TRUE(Step({}, x, row1, true));
  EXPECT_TRUE(Script::PlayingVoices().empty());
  EXPECT_NE(log.text().find("the voice \"Vl_gone\" could not be replayed"), std::string::npos) << log.text();
  EXPECT_FALSE(Script::GetVoicePlayback().replay);
  EXPECT_FALSE(Script::GetVoicePlayback().replayNameTag);
}

TEST_F(BacklogWindow, OpeningPutsMenusAsideAndClosingBringsThemBack) {
  Fill(2);
  Waiting();
  auto* menu = CMenu::Create(new CMenu(), CMenu::kAuto, 0, 0, 20, nullptr, nullptr, 0);
  ASSERT_NE(menu, nullptr);
  CMenuItem item{};
  item.text = "a";
  menu->AddItem(item);
  menu->Activate();
  ASSERT_FALSE(CMenu::NoneBlocking());
  B().Open(false);
  EXPECT_TRUE(CMenu::NoneBlocking());
  EXPECT_EQ(CMenu::Active(), nullptr);
  B().Close();
  EXPECT_FALSE(menu->flags & CMenu::kHidden);
  EXPECT_EQ(CMenu::Active(), menu);
  EXPECT_DOUBLE_EQ(state().effectHoldTimer, 0.2);
}

}  // namespace
