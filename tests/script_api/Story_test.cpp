// The "Script" process driving stories: one process per script frame, the
// timed and strict waits, the script delay, auto mode, the cancel label, a
// restart from the script, and the driver idling under another window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/main_window.h"
#include "base/registry_store.h"
#include "core/input_info.h"
#include "core/sound/sound.h"
#include "host/input/input_types.h"
#include "host/ui/ui.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "platform/sound/DirectSound.h"
#include "scenario/Links.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/ScriptProcess.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/state/ScenarioScreens.h"
#include "scenario/layer/Layers.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/Voice.h"
#include "script_api/ScriptAPI.h"
#include "ui/list_menu/list_menu.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/story_harness.h"
#include "tests/support/temp_roots.h"
#include "tests/support/ui_tables.h"

namespace {

// A layer whose timeline counts the time the timelines' step gives it: one
// command that does nothing for a long while.
Script::TimelineCommand& AddTimelineClock() {
  auto sprite = std::make_unique<Script::CSprite>();
  sprite->timeline.emplace_back(Script::kTimelineWait, 0, 0.0f, 0.0f, -1000.0);
  Script::LayerEntry& e = Script::Layers().emplace_back();
  e.kind = Script::kLayerSprite;
  e.name = "clock";
  e.sprite = std::move(sprite);
  return e.sprite->timeline.front();
}

// Counts the scenario resets: each closes the system screens first.
struct counting_screens_t : Script::ScenarioScreens {
  void CloseAllTopLevelMenus() override { ++resets; }
  int resets = 0;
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
  auto steps = std::make_shared<counting_screens_t>();
  Script::ScenarioScreensSlot().install(steps);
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

// The key-downs the game window received, as (key, lparam).
std::vector<std::pair<WPARAM, LPARAM>>& KeyDowns() {
  static std::vector<std::pair<WPARAM, LPARAM>> keys;
  return keys;
}

LRESULT StoryMainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN) KeyDowns().emplace_back(wparam, lparam);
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
    KeyDowns().clear();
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
  script("start", kCount);
  ASSERT_TRUE(start());
  frame();
  ASSERT_EQ(loops(), 1);
  const Script::TimelineCommand& clock = AddTimelineClock();
  Script::BackVoiceChannelMap()[3].checkTimer = 10;

  host::ui::dialog_template_t t;
  t.controls.push_back({kFocusEdit, host::ui::control_kind_t::edit, ""});
  host::ui::register_dialog_template(kFocusDialog, t);
  const HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kFocusDialog), g_MainWindow, &FocusDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(GetFocus(), GetDlgItem(dialog, kFocusEdit));
  const double timelines = clock.elapsed;
  // The snapshot decision reads (and clears) the waits' requests every frame.
  int snapshots = 0;
  for (int i = 0; i < 30; ++i) {
    state().snapshotRequestWord = 0x10000;
    frame();
    snapshots += state().snapshotRequestWord == 0 ? 1 : 0;
  }
  EXPECT_EQ(loops(), 1);  // the script stands still
  EXPECT_NEAR(clock.elapsed, timelines + 30 * kFrame, 1e-9);
  EXPECT_EQ(snapshots, 30);
  EXPECT_NEAR(Script::BackVoiceChannelMap()[3].checkTimer, 10 - 30 * kFrame, 1e-9);

  DestroyWindow(dialog);
  frame();
  EXPECT_EQ(loops(), 2);  // the dialog gone, the script goes on
  Script::BackVoiceChannelMap().clear();
}

// The input of a page that waits for the player: the mouse's wheel step of
// 120 with the menus' start value, the keyboard's repeat pace, a pad's range.
class StoryInput : public StoryOnHost {
 protected:
  void SetUp() override {
    StoryOnHost::SetUp();
    ShowWindow(g_MainWindow, SW_SHOW);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    ASSERT_EQ(GetActiveWindow(), g_MainWindow);
    test_support::fill_ui_tables();
    auto& settings = ostrel::input_info::frame_input().settings;
    settings.wheel_step = 120;
    settings.half_wheel_step = 60;
    settings.half_wheel_step_less1 = 59;
    settings.first_delay = 0.5;
    settings.repeat_interval = 0.25;
    settings.range_max = 1000;
    saved_wheel_ = ostrel::input_info::wheel_enabled();
    script("start", kCount);
    ASSERT_TRUE(start());
    frame();
    ASSERT_EQ(loops(), 1);
  }
  void TearDown() override {
    ostrel::input_info::wheel_enabled() = saved_wheel_;
    ResetKeyCustomCache();
    StoryOnHost::TearDown();
  }
  bool saved_wheel_ = true;
};

TEST_F(StoryInput, TheWheelAdvancesPastItsStepOnlyWithTheWheelOption) {
  const struct {
    const char* name;
    bool option;
    std::int32_t wheel;
    bool advances;
  } cases[] = {
      {"two notches down", true, -240, true},
      {"one notch down is not past the step from the start value", true, -120, false},
      {"up", true, 240, false},
      {"the option off", false, -240, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::input_info::wheel_enabled() = c.option;
    state().clickWait = 1;
    Script::CurrentWindow().displayState = 2;  // the page is shown
    state().wheelMark = 59;
    next_input().wheel = c.wheel;
    frame();
    EXPECT_EQ(state().clickWait == 0, c.advances);
    // An advance takes the input: the mark starts over.
    if (c.advances) {
      EXPECT_EQ(state().wheelMark, 59);
    }
    state().clickWait = 0;
    frame();
  }
}

TEST_F(StoryInput, ThePlayersOwnKeysAdvanceAndCancel) {
  // Entries 1 advance, 4 decide and 5 cancel.
  const DWORD custom[6] = {0, DIK_A, 0, 0, DIK_S, DIK_D};
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "custom", "KeyCustom", REG_BINARY, custom, sizeof custom));
  ResetKeyCustomCache();
  Script::CScriptProcess* top = Script::TopScriptProcess();
  ASSERT_NE(top, nullptr);
  const struct {
    const char* name;
    int key;
    bool label;
    bool page_goes;
    std::int32_t cancel;
  } cases[] = {
      {"advance key", DIK_A, false, true, 0},
      {"decide key", DIK_S, false, true, 0},
      {"cancel key on a shown page without a cancel label", DIK_D, false, false, 0},
      {"cancel key with a cancel label", DIK_D, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    top->cancelLabel = c.label ? "back" : "";
    top->cancelInput = 0;
    state().clickWait = 1;
    Script::CurrentWindow().displayState = 2;  // the page is shown
    press({c.key});
    frame();
    EXPECT_EQ(state().clickWait == 0, c.page_goes);
    EXPECT_EQ(top->cancelInput, c.cancel);
    state().clickWait = 0;
    frame();
  }
}

TEST_F(StoryInput, TheStepPutsTheApplicationsTransformsBackOnTheDevice) {
  D3DApplication* app = d3d_test::StartNullDevice();
  ASSERT_NE(app, nullptr);
  D3DXMatrixTranslation(&app->projection, 1, 0, 0);
  D3DXMatrixTranslation(&app->view, 0, 2, 0);
  D3DXMatrixTranslation(&app->world, 0, 0, 3);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_PROJECTION, D3DTS_VIEW, D3DTS_WORLD}) app->device->SetTransform(t, &identity);
  frame();
  const struct {
    D3DTRANSFORMSTATETYPE type;
    const D3DXMATRIX& stored;
  } cases[] = {{D3DTS_PROJECTION, app->projection}, {D3DTS_VIEW, app->view}, {D3DTS_WORLD, app->world}};
  for (const auto& c : cases) {
    D3DMATRIX on_device{};
    ASSERT_EQ(app->device->GetTransform(c.type, &on_device), S_OK);
    EXPECT_EQ(std::memcmp(&on_device, &c.stored, sizeof on_device), 0) << c.type;
  }
  app->Destroy();
  g_D3DApplication = nullptr;
}

TEST_F(StoryInput, WhileLinksAreShownThePadSendsKeysToTheWindow) {
  frame();
  EXPECT_TRUE(KeyDowns().empty());  // no links, no keys
  Script::LinkList().push_back({"door", 1, {}});
  const struct {
    const char* name;
    int button;
    std::int32_t x, y;
    WPARAM key;
  } cases[] = {
      {"button 0", 0, 0, 0, VK_RETURN},   {"button 3", 3, 0, 0, VK_RETURN}, {"button 1", 1, 0, 0, VK_SPACE},
      {"stick up", -1, 0, -900, VK_UP},   {"stick down", -1, 0, 900, VK_DOWN},
      {"stick left", -1, -900, 0, VK_LEFT}, {"stick right", -1, 900, 0, VK_RIGHT},
      {"short of 90 %", -1, 899, -899, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDowns().clear();
    if (c.button >= 0) press({}, {c.button});
    next_input().stick_x = c.x;
    next_input().stick_y = c.y;
    frame();
    if (c.key == 0) {
      EXPECT_TRUE(KeyDowns().empty());
    } else {
      ASSERT_EQ(KeyDowns().size(), 1u);
      EXPECT_EQ(KeyDowns()[0], std::make_pair(c.key, LPARAM{0x4001}));
    }
    frame();  // everything let go
    state().skipLatched = state().skipActive = 0;
  }
}

TEST_F(StoryInput, AHeldStickRepeatsItsKeyAtTheKeyboardsPace) {
  Script::LinkList().push_back({"door", 1, {}});
  // One second of the stick held down: the press, then repeats after the
  // first delay (0.5 s) and each interval (0.25 s).
  for (int i = 0; i < 60; ++i) {
    next_input().stick_y = 1000;
    frame();
  }
  ASSERT_EQ(KeyDowns().size(), 3u);
  EXPECT_EQ(KeyDowns()[0], std::make_pair(WPARAM{VK_DOWN}, LPARAM{0x4001}));
  EXPECT_EQ(KeyDowns()[1], std::make_pair(WPARAM{VK_DOWN}, LPARAM{1}));
  EXPECT_EQ(KeyDowns()[2], std::make_pair(WPARAM{VK_DOWN}, LPARAM{1}));
  // Another direction is a new first press at once.
  next_input().stick_x = -1000;
  frame();
  ASSERT_EQ(KeyDowns().size(), 4u);
  EXPECT_EQ(KeyDowns()[3], std::make_pair(WPARAM{VK_LEFT}, LPARAM{0x4001}));
}

TEST_F(StoryInput, AnActiveBlockingListMenuHoldsTheStory) {
  CMenu* menu = CMenu::Create(new CMenu(), 80, 0, 0, 30, nullptr, nullptr, 0);
  ASSERT_NE(menu, nullptr);
  menu->AddItem({0, "Stay", 0xFFFFFFFF, "", 0, {}});
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(loops(), 4);  // open but without the keys, it holds nothing
  menu->Activate();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(loops(), 4);  // the player answers the menu first
  menu->flags |= CMenu::kHidden;
  frame();
  EXPECT_EQ(loops(), 5);  // a hidden menu does not block
  menu->flags &= ~CMenu::kHidden;
  delete menu;
  frame();
  EXPECT_EQ(loops(), 6);
}

}  // namespace
