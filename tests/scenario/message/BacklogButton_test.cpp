// Opening the backlog from the story: the button (or F5, or the message
// menu) and the Up key the "Script" process hands to the backlog both end
// auto and skip (a skip latch survives when the settings keep it) and the
// hover of a link's group before the window opens; the button's sounds.
#include "scenario/message/BacklogButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/frame_input.h"
#include "host/input/input_types.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/text/WindowRecords.h"
#include "tests/support/story_stage.h"

namespace {

class BacklogButton : public test_support::StoryStage {
 protected:
  BacklogButton() : StoryStage(+[](lua_State*) {}) {}
  void SetUp() override {
    StoryStage::SetUp();
    auto& settings = ostrel::input_info::frame_input().settings;
    settings.first_delay = 0.4;
    settings.repeat_interval = 0.1;
    script("start", "return nil");
    ASSERT_TRUE(start());
    frame();
  }
  void TearDown() override {
    B().DestroyWindow();
    Script::MessageValues().MsgSkipLowCancel = 0;
    StoryStage::TearDown();
  }

  static Script::CBacklog& B() { return Script::CBacklog::GetInstance(); }

  // Two entries, and the lower window's page waiting for the player in auto
  // mode (with skip latched, or not) over a link wait whose link 0 is hovered.
  static void WaitingInAutoOverALink(bool skip = true) {
    for (const char* text : {"one", "two"}) B().Record(text, "Mira", nullptr, nullptr);
    Script::ScenarioState& s = state();
    s.clickWait = 1;
    s.currentWindow = 0;
    Script::GetMessageWindow(0).displayState = 2;
    s.autoMode = 1;
    s.skipLatched = s.skipActive = skip ? 1 : 0;
    s.linkWaitActive = 1;
    s.hoveredLink = 0;
    s.effectHoldTimer = 0;  // an earlier close's fade holds no input
  }
};

TEST_F(BacklogButton, EveryWayOfOpeningEndsTheReadModesAndTheLinkHover) {
  const struct {
    const char* name;
    bool skip;      // latched before opening (the "Script" process itself ends auto under a held skip)
    bool keepSkip;  // "MsgSkipLowCancel"
    std::function<void()> open;
  } cases[] = {
      {"the button", true, false, [] { EXPECT_TRUE(Script::BacklogButton(true)); }},
      {"the button, the skip latch kept", true, true, [] { EXPECT_TRUE(Script::BacklogButton(true)); }},
      {"Up while the page waits", false, false,
       [this] {
         press({DIK_UP});
         frame();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::MessageValues().MsgSkipLowCancel = c.keepSkip ? 1 : 0;
    WaitingInAutoOverALink(c.skip);
    c.open();
    ASSERT_TRUE(B().IsOpen());
    const Script::ScenarioState& s = state();
    EXPECT_EQ(s.autoMode, 0);
    EXPECT_EQ(s.skipLatched, c.skip && c.keepSkip ? 1 : 0);
    EXPECT_EQ(s.hoveredLink, -1);
    EXPECT_EQ(Script::GetMessageWindow(0).displayState, 0) << "the window steps aside";
    B().Close();
    B().DestroyWindow();
    B().Clear();
  }
}

TEST_F(BacklogButton, TheButtonClosesAnOpenBacklogAndRefusesToOpenItTwice) {
  EXPECT_FALSE(Script::BacklogButton(true)) << "no entries";
  WaitingInAutoOverALink();
  ASSERT_TRUE(Script::BacklogButton(true));
  EXPECT_EQ(Count("se001"), 1);
  EXPECT_FALSE(Script::BacklogButton(true));
  EXPECT_EQ(Count("se003"), 1);
  EXPECT_TRUE(Script::BacklogButton(false));
  EXPECT_FALSE(B().IsOpen());
  EXPECT_EQ(Count("se002"), 1);
}

}  // namespace
