// The 26 system flags by number, with their side effects, and the skip and
// auto commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/message/ButtonBar.h"

namespace {

// The button bar's enabled flags as the last refresh left them agree with
// the rules of the moment.
void ExpectButtonsRefreshed() {
  for (int i = 0; i < Script::kButtonCount; ++i) EXPECT_EQ(Script::ButtonEnabledFlag(i), Script::IsButtonEnabled(i)) << i;
}

Script::CBacklog& Backlog() { return Script::CBacklog::GetInstance(); }

class SystemFlags : public ::testing::Test {
 protected:
  Script::ScenarioState& s = Script::GetScenarioState();
};

TEST_F(SystemFlags, EveryNumberSetsReadsAndResetsItsField) {
  struct flag_case_t {
    int n;
    bool settable;  // Set stores and answers the old value
    bool reset_to;  // what Reset leaves
  };
  const flag_case_t cases[] = {
      {0, true, true},    {1, true, false},   {2, true, true},    {3, true, false},   {4, true, false},
      {5, true, false},   {6, true, false},   {7, false, false},  {8, true, false},   {9, true, true},
      {10, true, false},  {11, true, false},  {12, true, false},  {13, true, false},  {14, false, false},
      {15, false, false}, {16, true, false},  {17, true, false},  {18, true, false},  {19, true, false},
      {20, true, false},  {21, true, false},  {22, false, false}, {23, false, false}, {24, true, false},
      {25, true, false},
  };
  for (const flag_case_t& c : cases) {
    SCOPED_TRACE(c.n);
    const bool before = Script::GetSystemFlag(c.n);
    EXPECT_EQ(Script::SetSystemFlag(c.n, true), c.settable && before);
    if (c.settable) {
      EXPECT_TRUE(Script::GetSystemFlag(c.n));
      EXPECT_EQ(Script::SetSystemFlag(c.n, true), true);  // answers the old value
    }
    Script::ResetSystemFlag(c.n);
    // 9 and 10 are settings a reset leaves alone.
    if (c.n != 9 && c.n != 10 && c.n != 7 && c.n != 15) {
      EXPECT_EQ(Script::GetSystemFlag(c.n), c.reset_to);
    }
  }
  for (int n : {-1, 26, 1000}) {
    EXPECT_FALSE(Script::SetSystemFlag(n, true));
    EXPECT_FALSE(Script::GetSystemFlag(n));
    Script::ResetSystemFlag(n);
  }
}

TEST_F(SystemFlags, SettingFlagsHasTheirSideEffects) {
  s.skipLatched = 1;
  Script::SetSystemFlag(4, true);  // skip refused: the latch drops
  EXPECT_EQ(s.skipLatched, 0);

  s.autoMode = s.skipLatched = 1;
  Script::SetSystemFlag(8, true);  // input off: auto and skip drop
  EXPECT_EQ(s.autoMode, 0);
  EXPECT_EQ(s.skipLatched, 0);

  Backlog().Open(false);
  Script::SetSystemFlag(5, true);  // not yet set: the open backlog stays
  EXPECT_TRUE(Backlog().IsOpen());
  Script::SetSystemFlag(5, true);  // already set: the backlog closes first
  EXPECT_FALSE(Backlog().IsOpen());

  Script::SetSystemFlag(16, true);
  EXPECT_EQ(s.frameRequestCompanion, 1);

  // A change of the two-window mode hides both windows and ends their pages.
  Script::GetMessageWindow(0).displayState = 2;
  Script::GetMessageWindow(1).pageLines = 2;
  Script::SetSystemFlag(19, false);  // unchanged: no reset
  EXPECT_EQ(Script::GetMessageWindow(0).displayState, 2);
  Script::SetSystemFlag(19, true);
  EXPECT_EQ(Script::GetMessageWindow(0).displayState, 0);
  EXPECT_EQ(Script::GetMessageWindow(1).pageLines, -1);

  s.timelineStartTime = 0;
  Script::SetSystemFlag(21, true);
  EXPECT_GT(s.timelineStartTime, 0);

  // 22 reads the strict-wait state; only a reset changes it.
  s.strictWaitState = -1;
  EXPECT_TRUE(Script::GetSystemFlag(22));
  EXPECT_FALSE(Script::SetSystemFlag(22, false));
  EXPECT_TRUE(Script::GetSystemFlag(22));
  Script::ResetSystemFlag(22);
  EXPECT_EQ(s.strictWaitState, 0);

  // 9 and 15 are the message settings.
  Script::SetSystemFlag(9, false);
  EXPECT_EQ(Script::MessageValues().AdvEffectEnable, 0);
  Script::MessageValues().MsgSkipLowCancel = 1;
  EXPECT_TRUE(Script::GetSystemFlag(15));
}

TEST_F(SystemFlags, SkipFlagsRunTheSkipCommandOnlyOnAChange) {
  EXPECT_FALSE(Script::SetSystemFlag(14, true));
  EXPECT_EQ(s.skipActive, 1);
  EXPECT_EQ(s.skipLatched, 1);
  EXPECT_TRUE(Script::ButtonEnabledFlag(Script::kButtonSkip));
  s.autoMode = 1;  // the auto button's rule changes, unseen until a refresh
  EXPECT_FALSE(Script::SetSystemFlag(14, true));  // already in force: nothing
  EXPECT_FALSE(Script::ButtonEnabledFlag(Script::kButtonAuto));
  s.autoMode = 0;
  EXPECT_FALSE(Script::SetSystemFlag(23, false));
  EXPECT_EQ(s.skipLatched, 0);
  EXPECT_EQ(s.skipActive, 0);
}

TEST_F(SystemFlags, TheTogglesFollowTheLocksAndTheOtherMode) {
  struct toggle_case_t {
    const char* what;
    bool skip;  // ToggleSkip, else ToggleAuto
    Script::ScenarioState before;
    bool unread;
    std::int32_t latched, active, auto_mode;
  };
  Script::ScenarioState none;
  Script::ScenarioState latched;
  latched.skipLatched = latched.skipActive = 1;
  Script::ScenarioState automatic;
  automatic.autoMode = 1;
  Script::ScenarioState input_off;
  input_off.inputDisabled = 1;
  Script::ScenarioState skip_off;
  skip_off.skipDisabled = 1;
  const toggle_case_t cases[] = {
      {"skip on", true, none, false, 1, 1, 0},
      {"skip off", true, latched, false, 0, 0, 0},
      {"skip ends auto", true, automatic, false, 1, 1, 0},
      {"skip latched, input off", true, input_off, false, 1, 0, 0},
      {"skip latched, skip refused", true, skip_off, false, 1, 0, 0},
      {"unread page refuses skip", true, none, true, 0, 0, 0},
      {"auto on", false, none, false, 0, 0, 1},
      {"auto off", false, automatic, false, 0, 0, 0},
      {"auto drops the skip latch", false, latched, false, 0, 1, 1},
  };
  for (const toggle_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    s = c.before;
    s.pageUnread = c.unread ? 1 : 0;
    if (c.skip)
      Script::ToggleSkip();
    else
      Script::ToggleAuto();
    EXPECT_EQ(s.skipLatched, c.latched);
    EXPECT_EQ(s.skipActive, c.active);
    EXPECT_EQ(s.autoMode, c.auto_mode);
    ExpectButtonsRefreshed();
  }
  // Unread pages skip when the setting allows it.
  s = none;
  s.pageUnread = 1;
  Script::MessageValues().MsgSkipUnseen = 1;
  Script::ToggleSkip();
  EXPECT_EQ(s.skipLatched, 1);
  // Auto mode closes an open backlog.
  s = none;
  Backlog().Open(false);
  ASSERT_TRUE(Backlog().IsOpen());
  Script::ToggleAuto();
  EXPECT_FALSE(Backlog().IsOpen());
}

}  // namespace
