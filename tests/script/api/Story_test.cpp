// The "Script" process driving stories: one process per script frame, the
// timed and strict waits, the script delay, auto mode, the cancel label, a
// restart from the script, and the driver idling under another window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/main_window.h"
#include "core/sound/sound.h"
#include "host/input/input_types.h"
#include "host/ui/ui.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "platform/sound/DirectSound.h"
#include "scenario/MessageSettings.h"
#include "scenario/ScriptProcess.h"
#include "scenario/ScriptVariables.h"
#include "scenario/SystemFlags.h"
#include "scenario/scenario_steps.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/Voice.h"
#include "script/api/ScriptAPI.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/story_harness.h"
#include "tests/support/temp_roots.h"

namespace {

// Counts the steps the process makes of the parts not built yet.
struct counting_steps_t : Script::scenario_steps_t {
  void AdvanceTimelines(double) override { ++timelines; }
  void UpdateSnapshotState() override { ++snapshots; }
  void ResetScenario() override { ++resets; }
  int timelines = 0, snapshots = 0, resets = 0;
};

class Story : public test_support::StoryHarness {
 protected:
  Story() : StoryHarness(&OpenScriptAPI) {}
  // Loop calls of the start script so far.
  int loops() { return Script::GetVar("loops"); }
  static constexpr const char* kCount = "SetVar('loops', GetVar('loops') + 1)\n";
};

TEST_F(Story, EveryScriptFrameHasItsProcessAndAReturnReleasesIt) {
  // A return re-enters the caller at its own label: the caller calls once.
  script("start", std::string(kCount) +
                      "if label == 'top' and GetVar('called') == 0 then SetVar('called', 1) return 'c', 'sub', 'go' end\n"
                      "if label == 'back' then return nil end\n"
                      "return 'j', '', 'back'");
  script("sub", "if GetVar('sub') == 0 then SetVar('sub', 1) return nil end\nreturn 'r'");
  ASSERT_TRUE(start());
  EXPECT_EQ(script_processes(), 1);
  frame();  // top calls sub, whose first loop waits
  EXPECT_EQ(script_processes(), 2);
  EXPECT_TRUE(IsTopProcess("Script"));
  frame();  // sub returns; the caller goes on at its label and waits
  EXPECT_EQ(script_processes(), 1);
  EXPECT_TRUE(IsTopProcess("Script"));
  EXPECT_STREQ(Script::ScriptFrameLabel(), "back");
}

TEST_F(Story, APopWhileAnotherSceneIsOnTopReleasesTheScriptsOwnProcess) {
  script("start", "if GetVar('called') == 0 then SetVar('called', 1) return 'c', 'sub', 'go' end\nreturn nil");
  script("sub", "return 'r'");
  ASSERT_TRUE(start());
  frame();
  ASSERT_EQ(script_processes(), 1);  // sub was called and returned within the frame
  // A scene over the story (a battle) while its frame is popped.
  ASSERT_TRUE(CallScript("\\g\\script\\sub.scb", "go"));
  auto* battle = new CProcess("Battle");
  ASSERT_TRUE(RunScript());
  EXPECT_EQ(script_processes(), 1);
  EXPECT_EQ(GetTopProcess(), battle);
  ReleaseProcess(battle);
}

TEST_F(Story, ATimedWaitEndsAfterItsTimeAndAtOnceUnderSkip) {
  script("start", std::string(kCount) + "if loops_done then return nil end\n_wait('', 0.5)\nloops_done = true");
  ASSERT_TRUE(start());
  frame();  // the first loop starts the wait
  ASSERT_EQ(loops(), 1);
  // 0.5 s of 1/60 s frames: the 30th frame lets the script go on.
  EXPECT_EQ(frames_until([&] { return loops() == 2; }), 30);

  Script::ToggleSkip();
  files.clear();
  script("start", std::string(kCount) + "_wait('', 0.5)");
  Script::Shutdown();
  Script::SetVar("loops", 0);
  ASSERT_TRUE(start());
  frame();
  frame();
  EXPECT_EQ(loops(), 2);  // every frame: the wait ends at once
}

TEST_F(Story, AStrictWaitHoldsUntilItsTimeOrIsCutShort) {
  // "held" runs once at the jump (phase 2) and once the wait has ended (3).
  script("start",
         "if label == 'top' then _strict_wait(1e9, true) return 'j', '', 'held' end\n"
         "SetVar('phase', GetVar('phase') + 1)\nreturn nil");
  ASSERT_TRUE(start());
  frame();
  ASSERT_EQ(Script::GetVar("phase"), 1);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(Script::GetVar("phase"), 1);  // held by the strict wait
  EXPECT_FALSE(Script::GetSystemFlag(22));
  press({DIK_RETURN});
  frame();  // the advance cuts it short; the driver goes on
  EXPECT_TRUE(Script::GetSystemFlag(22));
  EXPECT_EQ(Script::GetVar("phase"), 2);
  Script::ResetSystemFlag(22);
  EXPECT_FALSE(Script::GetSystemFlag(22));
}

TEST_F(Story, UnderSkipAStrictWaitEndsInItsFrameAsCutShort) {
  script("start",
         "if label == 'top' then _strict_wait(1e9, true) return 'j', '', 'next' end\n"
         "SetVar('phase', GetVar('phase') + 1)\nreturn nil");
  Script::ToggleSkip();
  ASSERT_TRUE(start());
  frame();
  EXPECT_EQ(Script::GetVar("phase"), 1);
  frame();
  EXPECT_EQ(Script::GetVar("phase"), 2);
  EXPECT_TRUE(Script::GetSystemFlag(22));
}

TEST_F(Story, TheScriptDelayHoldsTheDriverForItsTimeUnlessSkipping) {
  script("start", kCount);
  ASSERT_TRUE(start());
  frame();
  ASSERT_EQ(loops(), 1);
  state().scriptDelay = 0.5;
  const int held = frames_until([&] { return loops() == 2; });
  EXPECT_GE(held, 30);
  EXPECT_LE(held, 31);
  state().scriptDelay = 0.5;
  Script::ToggleSkip();
  frame();
  EXPECT_EQ(loops(), 3);
}

TEST_F(Story, AutoModeLetsAWaitingPageGoAfterTheAutoInterval) {
  script("start", kCount);
  Script::MessageValues().MsgAutoInterval = 100;
  ASSERT_TRUE(start());
  frame();
  ASSERT_EQ(loops(), 1);
  state().clickWait = 1;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(loops(), 1);  // the page waits for the player
  Script::ToggleAuto();
  // The auto interval starts at the next frame: 100 ms of 1/60 s frames.
  const int waited = frames_until([&] { return loops() == 2; });
  EXPECT_GE(waited, 6);
  EXPECT_LE(waited, 8);
  EXPECT_EQ(state().clickWait, 0);
}

TEST_F(Story, TheCancelLabelTurnsCancelKeysIntoTheCancelInput) {
  // The label belongs to the process of the frame: set after the jump,
  // which makes the frame anew.
  script("start", std::string(kCount) +
                      "if label == 'top' then return 'j', '', 'page' end\n"
                      "if GetVar('set') == 0 then SetVar('set', 1) _SetCancelLabel('back') "
                      "SetVar('label_ok', _GetCancelLabel() == 'back' and 1 or 0) return nil end\n"
                      "if _IsCancelInput() then SetVar('cancelled', 1) _SetCancelLabel() end\nreturn nil");
  ASSERT_TRUE(start());
  frame();
  frame();
  EXPECT_EQ(Script::GetVar("label_ok"), 1);
  state().clickWait = 1;
  frame();
  press({DIK_ESCAPE});
  frame();  // the cancel ends the page's wait; the script sees it
  EXPECT_EQ(state().clickWait, 0);
  EXPECT_EQ(Script::GetVar("cancelled"), 1);
  Script::CScriptProcess* top = Script::TopScriptProcess();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->cancelInput, 0);  // cleared with the label
  EXPECT_TRUE(top->cancelLabel.empty());
}

TEST_F(Story, FromStartScriptRestartsAtTheRestartLabelAfterTheStep) {
  auto steps = std::make_shared<counting_steps_t>();
  Script::scenario_steps_slot().install(steps);
  script("start", std::string(kCount) +
                      "if label == 'top' then _FromStartScript() return nil end\n"
                      "SetVar('restarted', 1)\nreturn nil",
         "entered = label");
  ASSERT_TRUE(start());
  frame();  // the step asks for the restart; the process that asked goes after it
  EXPECT_EQ(steps->resets, 1);
  EXPECT_STREQ(Script::ScriptFrameLabel(), "restart");
  EXPECT_EQ(script_processes(), 1);
  frame();
  EXPECT_EQ(Script::GetVar("restarted"), 1);
  EXPECT_EQ(state().restartRequested, 0);
}

LRESULT StoryMainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A story on a headless message layer with a game window and a sound
// device whose mixer the test pulls, so that a voice plays until pulled.
class StoryOnHost : public Story {
 protected:
  void SetUp() override {
    Story::SetUp();
    host::win::shutdown();
    ASSERT_TRUE(host::win::install_backend(host::win::create_headless_backend()));
    host::win::headless::set_manual_clock(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &StoryMainProc;
    wc.lpszClassName = "story_test";
    RegisterClassA(&wc);
    g_MainWindow = CreateWindowExA(0, "story_test", "main", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                   nullptr);
    ASSERT_TRUE(g_MainWindow);
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
    ostrel::sound::volume_levels() = {};
  }
  void TearDown() override {
    Script::StopAllVoices();
    DirectSound::Shutdown();
    sound_test::Pull(1);
    g_MainWindow = nullptr;
    host::win::shutdown();
    ostrel::sound::volume_levels() = {};
    Story::TearDown();
  }
  // A voice file of `frames` samples at 44.1 kHz in the data folder.
  void WriteVoice(const std::string& name, int frames) {
    sound_test::WriteAll(roots_.root(host::fs::folder_t::data) + "voice/" + name + ".wav",
                         sound_test::WavBytes(std::vector<std::int16_t>(static_cast<std::size_t>(frames), 1000)));
  }

  test_support::temp_roots_t roots_;
};

TEST_F(StoryOnHost, AutoModeWaitsForTheLastVoiceAndThenTheAutoInterval) {
  script("start", kCount);
  Script::MessageValues().MsgAutoInterval = 100;
  WriteVoice("Vl001", 4410);
  ASSERT_TRUE(start());
  frame();
  ASSERT_EQ(loops(), 1);
  state().clickWait = 1;
  ASSERT_EQ(Script::PlayVoice("Vl001", false), 1);
  ASSERT_TRUE(Script::AnyVoicePlaying());
  Script::ToggleAuto();
  // However long the voice takes, the page waits for it.
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(loops(), 1);
  EXPECT_EQ(state().clickWait, 0);
  EXPECT_EQ(state().waitMs, 100u);  // the interval has not begun
  sound_test::Pull(4410);  // the voice ends
  ASSERT_FALSE(Script::AnyVoicePlaying());
  // Then the auto interval: 100 ms of 1/60 s frames.
  const int waited = frames_until([&] { return loops() == 2; });
  EXPECT_GE(waited, 6);
  EXPECT_LE(waited, 7);
  EXPECT_TRUE(Script::PlayingVoices().empty());  // the finished voice was let go
}

constexpr int kFocusDialog = 9701;
constexpr int kFocusEdit = 10;

// A modeless dialog that keeps the focus in its text field.
INT_PTR FocusDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  SetFocus(GetDlgItem(dialog, kFocusEdit));
  return 0;
}

TEST_F(StoryOnHost, AnOpenDialogIdlesTheScriptWhileTimelinesAndVoicesStep) {
  auto steps = std::make_shared<counting_steps_t>();
  Script::scenario_steps_slot().install(steps);
  script("start", kCount);
  ASSERT_TRUE(start());
  frame();
  ASSERT_EQ(loops(), 1);
  Script::BackVoiceChannelMap()[3].checkTimer = 10;

  host::ui::dialog_template_t t;
  t.controls.push_back({kFocusEdit, host::ui::control_kind_t::edit, ""});
  host::ui::register_dialog_template(kFocusDialog, t);
  const HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kFocusDialog), g_MainWindow, &FocusDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(GetFocus(), GetDlgItem(dialog, kFocusEdit));
  const int timelines = steps->timelines;
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(loops(), 1);  // the script stands still
  EXPECT_EQ(steps->timelines, timelines + 30);
  EXPECT_EQ(steps->snapshots, timelines + 30);
  EXPECT_NEAR(Script::BackVoiceChannelMap()[3].checkTimer, 10 - 30 * kFrame, 1e-9);

  DestroyWindow(dialog);
  frame();
  EXPECT_EQ(loops(), 2);  // the dialog gone, the script goes on
  Script::BackVoiceChannelMap().clear();
}

}  // namespace
