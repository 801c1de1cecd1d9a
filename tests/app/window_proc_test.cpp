// The main window's procedure through the message layer: the accelerators,
// the menu commands and states, the program's own messages, pausing, the
// dialog mode and the screen-mode switches with their failure path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app/fps_overlay.h"
#include "app/main_menu.h"
#include "app/screenshot.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "core/process.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Music.h"
#include "host/text/text.h"
#include "host/win/headless/headless_win.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/MusicCommands.h"
#include "scenario/voice/Voice.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/save/SaveContainer.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"
#include "settings/settings_preferences.h"
#include "system/title/title_process.h"
#include "ui/list_menu/list_menu.h"
#include "tests/app/shell_fixture.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/data_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/service_doubles.h"

namespace shell_test {
namespace {

// A window procedure is a plain function and cannot capture, so the probe records through this
// pointer. It points at a vector local to a test and must be null again once that vector is gone;
// TearDown sees to it.
std::vector<WORD>* g_commands = nullptr;
LRESULT command_probe(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The low word of wParam is the command; the high word carries the notification code and is left
  // out of the record.
  if (m == WM_COMMAND && g_commands) g_commands->push_back(LOWORD(w));
  return DefWindowProcA(h, m, w, l);
}

// Works like g_commands for the music window, but the test that sets it also clears it, as
// TearDown does not.
std::vector<bool>* g_pauses = nullptr;
LRESULT music_probe(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MUSIC_PAUSE && g_pauses) g_pauses->push_back(w != 0);
  return DefWindowProcA(h, m, w, l);
}

// Adds a real main window, its device and the accelerator table to the shell fixture. Tests reach
// the window procedure in two ways: SendMessageA runs it at once, while pushed key events wait
// until drain() takes them through the message loop.
class WindowProc : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    make_window_and_device();
    accelerators = LoadMainAccelerators();
  }
  void TearDown() override {
    DestroyAcceleratorTable(accelerators);
    g_commands = nullptr;
    ShellTest::TearDown();
  }
  // Queues a raw key event, so the key passes through accelerator translation, which a message
  // sent straight to the window would skip.
  void key(int vk, bool down = true) {
    host::win::event_t e;
    e.kind = down ? host::win::event_t::key_down : host::win::event_t::key_up;
    e.vk = vk;
    host::win::headless::push_event(e);
  }
  // The command arrives before this returns. A note goes into the high word, where a control's
  // notification code would be.
  void command(WORD id, WORD note = 0) { SendMessageA(g_MainWindow, WM_COMMAND, MAKEWPARAM(id, note), 0); }
  // The buffer is zeroed first, so an item that is not in the menu gives an empty string. The menu
  // holds code page 932 text, converted here to compare with the UTF-8 literals of the tests.
  std::string item_text(UINT id) {
    char text[128] = {};
    GetMenuStringA(g_MainMenu, id, text, sizeof text, MF_BYCOMMAND);
    return host::text::cp932_to_utf8(text);
  }
  // An item that does not exist also counts as greyed: GetMenuState returns -1 for it, which has
  // every bit set. Where the difference matters, compare with -1 as the Help menu checks do.
  bool greyed(HMENU menu, UINT item, UINT flags) { return (GetMenuState(menu, item, flags) & MF_GRAYED) != 0; }
  HACCEL accelerators = nullptr;
};

TEST_F(WindowProc, TheAcceleratorTableMapsEveryKeyToItsCommand) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &command_probe;
  wc.lpszClassName = "accel_probe";
  RegisterClassA(&wc);
  // The commands go to a window of the test's own, so that they are recorded and not carried out;
  // ID_EXIT would otherwise end the run of cases.
  HWND probe = CreateWindowExA(0, "accel_probe", "", WS_CHILD, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  std::vector<WORD> commands;
  g_commands = &commands;
  const struct {
    BYTE modifiers;
    int vk;
    WORD command;
  } cases[] = {
      {0, VK_F1, ID_DISGUISE},     {0, VK_F3, ID_SKIP},         {0, VK_F4, ID_AUTO},
      {0, VK_F5, ID_BACKLOG},      {0, VK_F6, ID_SYSTEM_MENU},  {0, VK_F7, 41011},
      {0, VK_F8, ID_PREFERENCES},  {0, VK_F9, 41013},           {0, VK_F10, 41014},
      {0, VK_F11, 41015},          {0, VK_F12, ID_BATTLE_TEXT}, {FSHIFT, 'I', ID_FPS_OVERLAY},
      {FALT, VK_F4, ID_EXIT},      {FALT, VK_RETURN, ID_SCREEN_MODE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    commands.clear();
    MSG m;
    m.hwnd = probe;
    // Windows reports keys pressed with Alt as WM_SYSKEYDOWN. That, with the modifiers, separates
    // the two F4 entries: alone it is ID_AUTO, with Alt it is ID_EXIT.
    m.message = c.modifiers & FALT ? WM_SYSKEYDOWN : WM_KEYDOWN;
    m.wParam = static_cast<WPARAM>(c.vk);
    m.modifiers = c.modifiers;
    EXPECT_TRUE(TranslateAcceleratorA(probe, accelerators, &m));
    // Comparing the whole list also catches a key that sends its command twice.
    EXPECT_EQ(commands, std::vector<WORD>{c.command});
  }
  // Keys without an entry, and entries with other modifiers, are not commands.
  MSG plain;
  plain.hwnd = probe;
  plain.message = WM_KEYDOWN;
  plain.wParam = 'I';
  EXPECT_FALSE(TranslateAcceleratorA(probe, accelerators, &plain));
  plain.wParam = VK_F4;
  plain.modifiers = FCONTROL;
  EXPECT_FALSE(TranslateAcceleratorA(probe, accelerators, &plain));
}

TEST_F(WindowProc, AltF4AsksTheQuitQuestionAndItsAnswerEndsTheLoop) {
  struct yes_t : ostrel::test::system_screens_double_t {
    // Lets the double write its journal line, then acts as a Yes does. The quit is posted and not
    // sent, so the window is destroyed later from the message loop and not inside the question.
    void ConfirmQuit() override {
      system_screens_double_t::ConfirmQuit();
      PostMessageA(g_MainWindow, WM_APP_QUIT, 0, 0);
    }
  };
  auto screens = std::make_shared<yes_t>();
  ostrel::system::system_screens_slot().install(screens);
  // Alt goes down first and is not released, so F4 arrives with it held; F4 alone would switch
  // auto mode.
  key(VK_MENU);
  key(VK_F4);
  drain(accelerators);
  EXPECT_EQ(screens->journal(), std::vector<std::string>{"ConfirmQuit()"});
  EXPECT_TRUE(quit);
  EXPECT_FALSE(IsWindow(g_MainWindow));
}

TEST_F(WindowProc, WithoutTheQuitQuestionACloseQuits) {
  SendMessageA(g_MainWindow, WM_CLOSE, 0, 0);
  drain();
  EXPECT_TRUE(quit);
  EXPECT_FALSE(IsWindow(g_MainWindow));
}

// Under a disguise a close asks the disguise alone: 1 keeps the program
// running, 0 (the neutral answer too) quits at once.
struct disguise_asks_t : ostrel::test::system_screens_double_t {
  int answer = -1;  // -1: the neutral body answers
  int AskQuit() override {
    // The journal line is written here because the neutral body adds none: the test of the neutral
    // answer expects exactly one.
    line("AskQuit");
    return answer < 0 ? system_screens_double_t::AskQuit() : answer;
  }
};

void close_under_disguise(int answer, const std::shared_ptr<disguise_asks_t>& screens) {
  screens->answer = answer;
  ostrel::system::system_screens_slot().install(screens);
  int cover = 0;
  // Only a non-null pointer is needed. What it points at is an int and no TDISGUISE, so nothing
  // reached by this close may read through it, and it is reset before the int goes out of scope.
  g_Disguise = reinterpret_cast<TDISGUISE*>(&cover);
  SendMessageA(g_MainWindow, WM_CLOSE, 0, 0);
  g_Disguise = nullptr;
}

TEST_F(WindowProc, ACloseUnderADisguiseAsksTheDisguise) {
  auto screens = std::make_shared<disguise_asks_t>();
  // The refusing answer comes first because the second close destroys the window. Draining in
  // between shows that the refused close left no quit message behind.
  close_under_disguise(1, screens);
  drain();
  EXPECT_FALSE(quit);
  EXPECT_TRUE(IsWindow(g_MainWindow));
  close_under_disguise(0, screens);
  drain();
  EXPECT_EQ(screens->journal(), (std::vector<std::string>{"AskQuit()", "AskQuit()"}));
  EXPECT_TRUE(quit);
  EXPECT_FALSE(IsWindow(g_MainWindow));
}

TEST_F(WindowProc, TheNeutralDisguiseAnswerQuits) {
  auto screens = std::make_shared<disguise_asks_t>();
  close_under_disguise(-1, screens);
  drain();
  EXPECT_EQ(screens->journal(), std::vector<std::string>{"AskQuit()"});
  EXPECT_TRUE(quit);
  EXPECT_FALSE(IsWindow(g_MainWindow));
}

TEST_F(WindowProc, CommandsReachTheirServices) {
  record_sequence_services();
  // The system menu's sound: the only sound file there is.
  ASSERT_EQ(DirectSound::Initialize(), S_OK);
  sound_test::WriteAll(roots.root(host::fs::folder_t::data) + "sound/se003.wav",
                       sound_test::WavBytes(std::vector<std::int16_t>(4410, 1000)));
  command(ID_QUICK_LOAD);
  command(ID_QUICK_SAVE);
  command(ID_SKIP);
  command(ID_BACKLOG);
  command(ID_SYSTEM_MENU);
  command(41013);
  command(40403, kSaveLoadPositive);
  command(40205, kSaveLoadNegative);
  // Counted before the sound system shuts down. With one sound file on disk, one buffer means that
  // the system menu command loaded its sound.
  const std::size_t playing = g_DirectSound->m_buffers.size();
  command(40250);
  // ID_SKIP and ID_BACKLOG leave no line here. The second argument follows the note: 1 for
  // kSaveLoadPositive, -1 for kSaveLoadNegative and 0 without one. The quick commands have fixed
  // values instead, 1 for load and -1 for save, with -1 as their last argument.
  EXPECT_EQ(trace, (std::vector<std::string>{"OnSaveLoadCommand(40200, 1, -1)", "OnSaveLoadCommand(40400, -1, -1)",
                                             "ToggleSystemMenu()",
                                             "ShowPreferencesDialog(41013)", "OnSaveLoadCommand(40403, 1, 0)",
                                             "OnSaveLoadCommand(40205, -1, 0)", "OnSaveLoadCommand(40250, 0, 0)"}));
  // The system menu did not open: "se003" plays.
  EXPECT_EQ(playing, 1u);
  DirectSound::Shutdown();
}

// The preference commands (F7 to F11 and the menu's) wait while a disguise covers the game.
TEST_F(WindowProc, ThePreferenceCommandsWaitWhileDisguised) {
  record_sequence_services();
  int cover = 0;
  g_Disguise = reinterpret_cast<TDISGUISE*>(&cover);
  for (int id = 41011; id <= 41015; ++id) command(id);
  g_Disguise = nullptr;
  command(41011);
  // The five commands sent under the disguise are dropped and not kept for later: only the one
  // sent after it was lifted gets through.
  EXPECT_EQ(trace, std::vector<std::string>{"ShowPreferencesDialog(41011)"});
}

TEST_F(WindowProc, CaptureFormatAndBattleTextAreStored) {
  command(ID_FORMAT_JPEG);
  EXPECT_EQ(g_CaptureFormat, 1u);
  EXPECT_EQ(RegReadDwordOr("main", "CaptureFormat"), 1u);
  command(ID_FORMAT_PNG);
  EXPECT_EQ(g_CaptureFormat, 3u);
  EXPECT_EQ(RegReadDwordOr("main", "CaptureFormat"), 3u);

  // F12: off is always stored; on only when the value exists.
  command(ID_BATTLE_TEXT);
  // The text starts visible, so the first toggle turns it off and creates the value; the second
  // then finds the value there and may store 1.
  EXPECT_EQ(BtlTextVisible, 0);
  EXPECT_TRUE(RegValueExists("main", "BtlTextVisible"));
  EXPECT_EQ(RegReadDwordOr("main", "BtlTextVisible"), 0u);
  command(ID_BATTLE_TEXT);
  EXPECT_EQ(RegReadDwordOr("main", "BtlTextVisible"), 1u);
  // Sets up the remaining case, off with nothing stored, where turning the text on must not create
  // the value.
  RegRemoveValue(HKEY_CURRENT_USER, "main", "BtlTextVisible");
  BtlTextVisible = 0;
  command(ID_BATTLE_TEXT);
  EXPECT_FALSE(RegValueExists("main", "BtlTextVisible"));
  MSG m;
  // The equal lower and upper bounds pick out this one message, whatever else is waiting in the
  // queue.
  EXPECT_TRUE(PeekMessageA(&m, g_MainWindow, WM_APP_SETTINGS_CHANGED, WM_APP_SETTINGS_CHANGED, PM_REMOVE));
}

// The preferences' log line names the scene they open over: the top
// process, and for the title screen the mode it shows (the sample's town
// is its mode 1, the title its mode 0).
TEST_F(WindowProc, ThePreferencesLineNamesTheTitleScreensMode) {
  auto preferences = ostrel::test::preferences_double_t::install();
  Title::InitTitle();
  Title::ExecTitle();
  ASSERT_NE(Title::Globals().process, nullptr);
  for (const int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    Title::SetTitleMode(mode);
    // A new capture for each mode, so the line found cannot come from the previous pass.
    test_support::log_capture_t log;
    command(41014);
    EXPECT_NE(log.text().find("preferences: page 41014 opened over \"Title\" in mode " + std::to_string(mode)),
              std::string::npos)
        << log.text();
  }
  // The process list outlives the test, so the title process is taken out of it before the next
  // one.
  ReleaseProcess(Title::Globals().process);
}

// Items whose screens are not built yet are greyed; the version dialog shows
// the program's name and version.
TEST_F(WindowProc, ItemsWithoutTheirScreensAreGreyedAndAboutShowsTheVersion) {
  HMENU file = GetSubMenu(g_MainMenu, 0);
  // The states are worked out when a popup is about to open. Each change below therefore needs
  // another WM_INITMENUPOPUP before the menu is read again.
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_TRUE(greyed(g_MainMenu, ID_PREFERENCES, MF_BYCOMMAND));
  for (const int position : {0, 1, 3, 4, 6}) EXPECT_TRUE(greyed(file, position, MF_BYPOSITION)) << position;
  // The settings' preferences open the preference dialog: the item is offered.
  ostrel::settings::InstallPreferences();
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_FALSE(greyed(g_MainMenu, ID_PREFERENCES, MF_BYCOMMAND));
  EXPECT_FALSE(greyed(file, 8, MF_BYPOSITION));  // quitting always works
  record_sequence_services();
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_FALSE(greyed(g_MainMenu, ID_PREFERENCES, MF_BYCOMMAND));

  host::ui::answerer().clear();
  command(ID_ABOUT);
  const auto& asked = host::ui::answerer().asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].dialog_id, kAboutDialogResource);
  EXPECT_EQ(asked[0].caption, host::text::utf8_to_cp932(std::string(GetFileDescription()) + "について"));
  ASSERT_FALSE(asked[0].controls.empty());
  EXPECT_EQ(asked[0].controls[0].text, host::text::wide_to_cp932(GetVersionText()));
  // The nesting count is back at zero, so the dialog's opening and closing were balanced.
  EXPECT_EQ(g_DialogBoxNesting, 0);
}

TEST_F(WindowProc, MenuStatesFollowTheModeTheScenarioAndTheSystemScreens) {
  record_sequence_services();
  // Forbidding loads greys positions 0 and 3 while saving at position 1 stays offered, and the
  // latched skip shows as a check mark.
  Script::GetScenarioState().loadAllowed = 0;
  Script::GetScenarioState().skipLatched = 1;
  HMENU file = GetSubMenu(g_MainMenu, 0);
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_EQ(item_text(ID_SCREEN_MODE), "フルスクリーンにする\tAlt+Enter");
  EXPECT_TRUE(greyed(file, 0, MF_BYPOSITION));
  EXPECT_TRUE(greyed(file, 3, MF_BYPOSITION));
  EXPECT_FALSE(greyed(file, 1, MF_BYPOSITION));
  EXPECT_FALSE(greyed(file, 8, MF_BYPOSITION));
  EXPECT_TRUE(GetMenuState(g_MainMenu, ID_SKIP, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(g_MainMenu, ID_FORMAT_PNG, MF_BYCOMMAND) & MF_CHECKED);
  // Without a system menu to open, its item is greyed.
  EXPECT_TRUE(greyed(g_MainMenu, ID_SYSTEM_MENU, MF_BYCOMMAND));

  Script::GetScenarioState().loadAllowed = 1;
  // Loading is allowed again here, so the open message box is the sole reason for the greyed item;
  // closing it in the next step offers the item again.
  screens->message_box_open = true;
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_TRUE(greyed(file, 0, MF_BYPOSITION));
  screens->message_box_open = false;
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_FALSE(greyed(file, 0, MF_BYPOSITION));

  // The Help menu as the window shows it: no manual, no append, no download shop.
  EXPECT_EQ(GetMenuState(g_MainMenu, ID_MANUAL, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(g_MainMenu, ID_LINK_APPEND, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(g_MainMenu, ID_LINK_DOWNLOAD_SHOP, MF_BYCOMMAND), static_cast<UINT>(-1));
}

// Quick load waits for a save in slot 0; the slot items show the saves.
TEST_F(WindowProc, TheSlotItemsFollowTheSaves) {
  record_sequence_services();
  test_support::fill_data_tables();
  Script::ScenarioHooks().enable_dialog_box = [](bool) {};
  HMENU file = GetSubMenu(g_MainMenu, 0);
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_TRUE(greyed(file, 3, MF_BYPOSITION));
  EXPECT_EQ(item_text(Script::kLoadCommandFirst), "データ無し");
  EXPECT_TRUE(greyed(g_MainMenu, Script::kLoadCommandFirst, MF_BYCOMMAND));

  // Gives the scenario a place to be saved from; the name "quick" comes back below as the end of
  // the slot's menu text.
  Script::GetData("quick", "top", false, false, false, 0);
  ASSERT_EQ(Script::SaveGameData(Script::kSaveCommandFirst, false, true), Script::kSaveDone);
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_FALSE(greyed(file, 3, MF_BYPOSITION));
  const std::string text = item_text(Script::kLoadCommandFirst);
  // Only the last six characters are compared, a space and the name, because the text before them
  // depends on the save.
  EXPECT_EQ(text.substr(text.size() - 6), " quick") << text;
  EXPECT_FALSE(greyed(g_MainMenu, Script::kLoadCommandFirst, MF_BYCOMMAND));
  // The load and the save item of a slot show the same text.
  EXPECT_EQ(item_text(Script::kSaveCommandFirst), text);
}

TEST_F(WindowProc, SkipAutoAndRestartReachTheScenarioAndTheMenuMarksFollow) {
  record_sequence_services();
  // Empty hooks let the scenario open its Lua state without the program's script functions, which
  // the small script below does not call.
  LuaScript::ScriptHooks().open_api = [](lua_State*) {};
  Script::ScenarioHooks().bind_to_global = [](lua_State*) {};
  script_source::SetSource({[](const char* name) { return std::string("\\g\\script\\") + name + ".scb"; },
                            [](const char* path, std::string& bytes) {
                              // Only the start script can be read; a request for another script
                              // fails instead of returning its text by mistake.
                              if (std::string(path) != "\\g\\script\\start.scb") return false;
                              bytes = "function _start_exist_(l) return true end\n"
                                      "function _start_jump_(l) end\n"
                                      "function _start_loop_(l) return nil end\n";
                              return true;
                            }});
  const Script::ScenarioState& state = Script::GetScenarioState();
  HMENU file = GetSubMenu(g_MainMenu, 0);
  // Reads the mark as the last WM_INITMENUPOPUP left it, so that message must follow each command
  // before this is called.
  auto checked = [](UINT id) { return (GetMenuState(g_MainMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  // A menu an earlier test left open would hold the toggles as any
  // blocking menu does.
  for (CMenu* menu : CMenu::List()) menu->flags |= CMenu::kHidden;
  ASSERT_TRUE(CMenu::NoneBlocking());
  command(ID_SKIP);  // F3
  // A command sets both the latch, which the menu mark follows, and the running state; auto mode
  // then clears the latch.
  EXPECT_EQ(state.skipLatched, 1);
  EXPECT_EQ(state.skipActive, 1);
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_TRUE(checked(ID_SKIP));
  EXPECT_FALSE(checked(ID_AUTO));
  command(ID_AUTO);  // F4: auto mode takes over from skip
  EXPECT_EQ(state.autoMode, 1);
  EXPECT_EQ(state.skipLatched, 0);
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_FALSE(checked(ID_SKIP));
  EXPECT_TRUE(checked(ID_AUTO));

  command(ID_RESTART);  // 41036: the scenario resets and the start script runs at "restart"
  EXPECT_EQ(trace.back(), "CloseAllTopLevelMenus()");
  EXPECT_STREQ(Script::ScriptFrameLabel(), "restart");
  EXPECT_TRUE(IsTopProcess("Script"));
  // The restart leaves the scenario running as the top process, so it is ended here, and the
  // script source is reset after it is no longer needed.
  Script::Shutdown();
  EXPECT_FALSE(IsTopProcess("Script"));
  script_source::SetSource({});
}

TEST_F(WindowProc, TypedCharactersKeepTheLastSeventyNine) {
  // Of 100 characters the first 21 drop out, leaving numbers 21 to 99. Both ends are the same
  // letter, V, since 99 % 26 is 21 as well; the size check is what tells a shorter or longer
  // buffer apart.
  for (int i = 0; i < 100; ++i) SendMessageA(g_MainWindow, WM_CHAR, static_cast<WPARAM>('A' + i % 26), 0);
  const std::string typed = Script::GetScenarioState().typedKeys;
  ASSERT_EQ(typed.size(), 79u);
  EXPECT_EQ(typed.front(), 'A' + 21 % 26);
  EXPECT_EQ(typed.back(), 'A' + 99 % 26);
}

TEST_F(WindowProc, PauseFreezesAndSpaceRunsOneFixedStep) {
  SendMessageA(g_MainWindow, WM_KEYDOWN, VK_PAUSE, 0);
  EXPECT_EQ(g_DialogMode, 1);
  SendMessageA(g_MainWindow, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(g_DialogMode, 0);
  // No frame runs in this test, so the request stays set: time is released for one step. The next
  // Pause withdraws it and freezes again, and the last one resumes normally.
  EXPECT_EQ(g_FixedStepRequest, 1);
  SendMessageA(g_MainWindow, WM_KEYDOWN, VK_PAUSE, 0);
  EXPECT_EQ(g_FixedStepRequest, 0);
  EXPECT_EQ(g_DialogMode, 1);
  SendMessageA(g_MainWindow, WM_KEYDOWN, VK_PAUSE, 0);
  EXPECT_EQ(g_DialogMode, 0);
}

TEST_F(WindowProc, AVisibleFramedWindowRunsInTheBackgroundUnlessPauseInactive) {
  // The music window as the pauses reach it.
  WNDCLASSA wc{};
  wc.lpfnWndProc = &music_probe;
  wc.lpszClassName = "music_probe";
  RegisterClassA(&wc);
  g_musicWindow = CreateWindowExA(0, "music_probe", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  std::vector<bool> music;
  g_pauses = &music;
  SendMessageA(g_MainWindow, WM_APP_ACTIVATE, 0, 0);
  EXPECT_EQ(g_Running, 1);
  // SafetyPause is stored as the opposite of PauseInactive: 1 while the program may run in the
  // background, 0 when losing the window pauses it.
  EXPECT_EQ(RegReadDwordOr("main", "SafetyPause"), 1u);
  g_MainSettings.PauseInactive = 1;
  SendMessageA(g_MainWindow, WM_APP_ACTIVATE, 0, 0);
  EXPECT_EQ(g_Running, 0);
  EXPECT_EQ(g_DialogMode, 1);
  EXPECT_EQ(RegReadDwordOr("main", "SafetyPause"), 0u);
  SendMessageA(g_MainWindow, WM_APP_ACTIVATE, 1, 0);
  EXPECT_EQ(g_Running, 1);
  EXPECT_EQ(g_DialogMode, 0);
  // Each of the three activation messages sends the music window one pause state, even the first,
  // which changes nothing and sends false.
  EXPECT_EQ(music, (std::vector<bool>{false, true, false}));
  // The window and both globals go together; a probe left in place would write into a vector that
  // no longer exists.
  DestroyWindow(g_musicWindow);
  g_musicWindow = nullptr;
  g_pauses = nullptr;
}

TEST_F(WindowProc, LeavingTheWindowStopsTheScenariosSounds) {
  ASSERT_EQ(DirectSound::Initialize(), S_OK);
  const std::string data = roots.root(host::fs::folder_t::data);
  const std::string wav = sound_test::WavBytes(std::vector<std::int16_t>(44100, 1000));
  for (const char* file : {"sound/rain.wav", "voice/Me01.wav", "voice/La01.wav"}) sound_test::WriteAll(data + file, wav);
  Script::PlaySoundChannel("rain", "rain", 100, 1);
  Script::SetBackVoices(1, {{"La01", 100}});
  Script::UpdateBackVoiceChannel(1, 0.0);
  ASSERT_EQ(Script::PlayVoice("Me01", false), 1);
  // A sound that is missing, whose status cannot be read or that has stopped all count as not
  // playing, so a released buffer and a stopped one look alike here.
  const auto playing = [](const char* name) {
    DSSound* s = DirectSound::FindSound(name);
    DWORD status = 0;
    return s && SUCCEEDED(s->Buffer()->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
  };
  // Makes sure that the three sounds are really running; otherwise the checks that they stopped
  // would pass for sounds that never started.
  ASSERT_TRUE(playing("rain") && playing("La01") && playing("Me01"));
  g_MainSettings.PauseInactive = 1;
  SendMessageA(g_MainWindow, WM_APP_ACTIVATE, 0, 0);
  EXPECT_FALSE(playing("rain"));
  EXPECT_FALSE(playing("La01"));
  EXPECT_TRUE(Script::PlayingVoices().empty());
  // The channels stay; the looping sounds go on when the window comes back.
  EXPECT_EQ(Script::BackVoiceChannelMap().size(), 1u);
  SendMessageA(g_MainWindow, WM_APP_ACTIVATE, 1, 0);
  EXPECT_TRUE(playing("rain"));
  // The channels are stopped while the sound system that plays them still exists.
  Script::StopAllSoundChannels();
  DirectSound::Shutdown();
}

TEST_F(WindowProc, AMessageBoxRequestQuitsOnItsQuitAnswer) {
  // Queued before drain(), because the box opens and takes its answer inside the message loop.
  host::ui::answerer().push_message_box(IDYES);
  message_box_request_t r;
  r.text = "Quit?";
  r.type = MB_YESNO;
  // The program ends only when the box's answer equals this value, here the scripted Yes.
  r.quit_answer = IDYES;
  PostMessageBoxRequest(r);
  drain();
  EXPECT_TRUE(quit);
  ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
  EXPECT_EQ(host::ui::answerer().asked()[0].text, "Quit?");
  EXPECT_EQ(g_DialogMode, 0);
}

// A top process that records the steps it is given.
class step_probe_t : public CProcess {
 public:
  step_probe_t() : CProcess("Probe") {}
  // Keeps the time step of each frame as given, so a frozen frame shows up as 0.0 and not as a
  // missing entry.
  int Update(double dt) override {
    steps.push_back(dt);
    return 1;
  }
  int Draw() override { return 1; }
  std::vector<double> steps;
};

TEST_F(WindowProc, TheDialogModeFreezesTimeAndNestsWithWarnings) {
  auto probe = std::make_unique<step_probe_t>();
  probe->active = true;
  // The list gets a bare pointer while the test owns the probe, so the list is cleared before the
  // probe is destroyed.
  ProcessVector.push_back(probe.get());
  RunFrame(true);
  EXPECT_EQ(EnableDialogBox(true), S_OK);
  // Requests nest: the outermost opening and closing return S_OK and change the mode, the inner
  // pair returns S_FALSE and leaves it on.
  EXPECT_EQ(EnableDialogBox(true), S_FALSE);
  EXPECT_EQ(g_DialogMode, 1);
  EXPECT_EQ(g_Paused, 1);
  RunFrame(true);
  RunFrame(true);
  EXPECT_EQ(EnableDialogBox(false), S_FALSE);
  EXPECT_EQ(g_DialogMode, 1);
  EXPECT_EQ(EnableDialogBox(false), S_OK);
  EXPECT_EQ(g_DialogMode, 0);
  EXPECT_EQ(g_Paused, 0);
  RunFrame(true);
  RunFrame(true);
  ProcessVector.clear();
  // Five frames ran: one before the freeze, two inside it and two after. Frozen frames still call
  // Update, with a step of 0.0. The first frame after the freeze, steps[3], is left unchecked, and
  // steps[4] must have moved on.
  ASSERT_EQ(probe->steps.size(), 5u);
  EXPECT_EQ(probe->steps[1], 0.0);
  EXPECT_EQ(probe->steps[2], 0.0);
  EXPECT_GT(probe->steps[4], 0.0);
}

TEST_F(WindowProc, ScreenModeSwitchesLayTheWindowOutAndResetTheDevice) {
  EXPECT_TRUE(SwitchScreenMode(1));
  EXPECT_FALSE(g_Windowed);
  EXPECT_FALSE(g_PresentParameters.Windowed);
  // Full screen takes the menu off the window but does not destroy it, which is why its item text
  // can still be updated and read below.
  EXPECT_EQ(GetMenu(g_MainWindow), nullptr);
  EXPECT_TRUE(GetWindowLongA(g_MainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SendMessageA(g_MainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(g_MainMenu, 1)), 0);
  EXPECT_EQ(item_text(ID_SCREEN_MODE), "ウィンドウ表示にする\tAlt+Enter");
  ToggleScreenMode();
  EXPECT_TRUE(g_Windowed);
  EXPECT_EQ(GetMenu(g_MainWindow), g_MainMenu);
  // A borderless request while framed is a framed one.
  EXPECT_TRUE(SwitchScreenMode(2));
  EXPECT_TRUE(g_Windowed);
  EXPECT_EQ(g_DialogBoxNesting, 0);
}

TEST_F(WindowProc, AFailedSwitchGoesBackAndShowsTheErrorDialog) {
  // A held back buffer makes the reset fail.
  IDirect3DSurface9* held = nullptr;
  // GetBackBuffer adds a reference, and Direct3D 9 refuses a reset while the program holds one to
  // a back buffer.
  ASSERT_TRUE(SUCCEEDED(g_D3DApplication->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &held)));
  EXPECT_FALSE(SwitchScreenMode(1));
  EXPECT_TRUE(g_PresentParameters.Windowed);
  // The failure does not open the dialog here: the present parameters go back to windowed and a
  // request stays set for the next frame to handle.
  EXPECT_EQ(g_ScreenModeRequest, 1);
  // Released before that frame, so the way back to the window is not blocked by the same
  // reference.
  held->Release();

  struct display_error_t : ostrel::test::preferences_double_t {
    int ShowDisplayErrorDialog(int type) override {
      // The dialog must run with time frozen, as every other modal box does, so this is checked
      // from inside it.
      EXPECT_EQ(g_DialogMode, 1);
      return preferences_double_t::ShowDisplayErrorDialog(type);
    }
  };
  auto preferences = std::make_shared<display_error_t>();
  preferences->display_error_answer = IDNO;
  ostrel::settings::preferences_slot().install(preferences);
  RunFrame(true);
  EXPECT_EQ(g_ScreenModeRequest, 0);
  drain();
  // The retry lays the window out anew before the error is shown.
  EXPECT_EQ(preferences->journal(), (std::vector<std::string>{"LoadDisplaySettings()", "ShowDisplayErrorDialog(0)"}));
  // "ゲームを終了" quits.
  EXPECT_TRUE(quit);
}

// A second failure reported while the error dialog is open opens no second
// dialog inside it; the one open is answered as usual.
TEST_F(WindowProc, TheScreenModeErrorDialogIsNeverOpenedInsideItself) {
  struct nesting_t : ostrel::test::preferences_double_t {
    int ShowDisplayErrorDialog(int type) override {
      ++shown;
      // Reports a second failure from within the open dialog. Doing so only on the first showing
      // keeps the test from recursing without end if the nested one does open.
      if (shown == 1) SendMessageA(g_MainWindow, WM_USER + 19, 0, type);
      return preferences_double_t::ShowDisplayErrorDialog(type);
    }
    int shown = 0;
  };
  auto preferences = std::make_shared<nesting_t>();
  preferences->display_error_answer = IDOK;
  ostrel::settings::preferences_slot().install(preferences);
  // Sent and not posted, so the dialog has been opened, answered and closed by the time the count
  // is checked.
  SendMessageA(g_MainWindow, WM_USER + 19, 0, 0);
  EXPECT_EQ(preferences->shown, 1);
  EXPECT_EQ(g_DialogBoxNesting, 0);
  drain();
  EXPECT_FALSE(quit);
  // Closed, it opens again for the next failure.
  SendMessageA(g_MainWindow, WM_USER + 19, 0, 0);
  EXPECT_EQ(preferences->shown, 2);
}

}  // namespace
}  // namespace shell_test
