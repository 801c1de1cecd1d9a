// The window and system functions whose services the program shell gives:
// sizes, account parameters, the screen mode, the preferences and the slot
// commands, seen from Lua.
#include <string>
#include <vector>

#include "base/main_window.h"
#include "host/win/win.h"
#include "scenario/LoadGame.h"
#include "scenario/save/SaveContainer.h"
#include "script_api/ScriptAPI.h"
#include "tests/script_api/api_fixture.h"
#include "tests/support/data_tables.h"
#include "tests/support/service_doubles.h"
#include "tests/support/temp_roots.h"
#include "system/menu/openers.h"
#include "system/menu/save_load_menu.h"

namespace script_test {
namespace {

// Runs short Lua chunks through Eval and checks what reaches the program behind them: hook calls,
// posted window commands, script variables and the queue of open menus. The base fixture puts back
// the two screen globals that its tests overwrite. SlotCommands builds on it with a real message
// window, temporary folders and data tables, so that saves can be written and loaded again. Slot
// commands are never dispatched here: the tests take them off the window's queue and compare their
// packed words.
class SystemFunctions : public ApiHost {
 protected:
  void SetUp() override {
    ApiHost::SetUp();
    saved_letterbox_ = g_LetterboxRect;
    saved_windowed_ = g_Windowed;
  }
  void TearDown() override {
    g_LetterboxRect = saved_letterbox_;
    g_Windowed = saved_windowed_;
    ApiHost::TearDown();
  }

 private:
  RECT saved_letterbox_{};
  bool saved_windowed_ = true;
};

// The rectangle starts at 60, not 0, so a height read from the bottom edge alone would give 1140;
// the right answer is 1140 - 60 = 1080. The base stays 1280 by 720 whatever the letterbox is.
TEST_F(SystemFunctions, SizesComeFromTheLetterboxAndTheBaseIsFixed) {
  g_LetterboxRect = RECT{0, 60, 1920, 1140};
  EXPECT_EQ(Eval("return _VisualWidth()"), "1920");
  EXPECT_EQ(Eval("return _VisualHeight()"), "1080");
  EXPECT_EQ(Eval("return _ClientWidthBase()"), "1280");
  EXPECT_EQ(Eval("return _ClientHeightBase()"), "720");
}

TEST_F(SystemFunctions, LoginParametersComeFromTheAccountsList) {
  std::vector<std::string> asked;
  // The hook captures `asked` by reference, so it may be called only while this test body runs.
  script_api::SystemHooks().FindLoginParam = [&](const char* key) -> const char* {
    asked.push_back(key);
    // A null pointer from the hook must arrive in Lua as nil, not as an empty string; the list of
    // keys shows that the unknown name was asked for too.
    return std::string(key) == "name" ? "Rin" : nullptr;
  };
  EXPECT_EQ(Eval("return _GetLoginParam('name')"), "Rin");
  EXPECT_EQ(Eval("return _GetLoginParam('none') == nil"), "true");
  EXPECT_EQ(asked, (std::vector<std::string>{"name", "none"}));
}

TEST_F(SystemFunctions, ChangeScreenSwitchesByTheWindowFlagAndConfigOpensThePage) {
  std::vector<int> switched;
  // The comma expression records the type and then returns true, the hook's report of success.
  script_api::SystemHooks().SwitchScreenMode = [&](int type) { return switched.push_back(type), true; };
  auto preferences = ostrel::test::preferences_double_t::install();
  // The hook here does not touch g_Windowed, so the test flips it by hand: windowed passes 1, full
  // screen passes 0.
  g_Windowed = true;
  Eval("_ChangeScreen()");
  g_Windowed = false;
  Eval("_ChangeScreen()");
  Eval("_OpenConfig()");
  EXPECT_EQ(switched, (std::vector<int>{1, 0}));
  EXPECT_EQ(preferences->journal(), std::vector<std::string>{"ShowPreferencesDialog(41012)"});
  // Eval returns a script error as text that starts with "ERROR:". rfind with position 0 can match
  // only at the start, so 0 means the prefix is there; here a surplus argument is the error.
  EXPECT_EQ(Eval("_ChangeScreen(1)").rfind("ERROR:", 0), 0u);
}

TEST_F(SystemFunctions, HSceneSkipIsTheSetting) {
  int setting = 0;
  // The setting is captured by reference, so the second Eval sees the change only if the function
  // asks the hook again on each call.
  script_api::SystemHooks().HSceneSkip = [&] { return setting; };
  EXPECT_EQ(Eval("return _IsHSceneSkip()"), "false");
  setting = 1;
  EXPECT_EQ(Eval("return _IsHSceneSkip()"), "true");
}

LRESULT slot_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The low word is 40400 plus the slot, so slot 3 gives 40403, while 111 has no command and gives
// 0. The high word carries the second argument: 1 becomes 0x7F00, -1 becomes 0x7F01 and 0 stays 0.
TEST_F(SystemFunctions, SaveGameFilePostsTheSlotCommandWithTheModesWord) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &slot_proc;
  wc.lpszClassName = "slot_test";
  RegisterClassA(&wc);
  HWND saved = g_MainWindow;
  g_MainWindow = CreateWindowExA(0, "slot_test", "main", WS_CHILD, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  Eval("_SaveGameFile(3, 1)");
  Eval("_SaveGameFile(111, -1)");
  Eval("_SaveGameFile(0, 0)");
  std::vector<WPARAM> posted;
  MSG m;
  while (PeekMessageA(&m, g_MainWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE)) posted.push_back(m.wParam);
  EXPECT_EQ(posted, (std::vector<WPARAM>{MAKEWPARAM(40403, 0x7F00), MAKEWPARAM(0, 0x7F01), MAKEWPARAM(40400, 0)}));
  // The window goes before its class, since a class cannot be unregistered while a window of it
  // exists.
  DestroyWindow(g_MainWindow);
  UnregisterClassA("slot_test", nullptr);
  g_MainWindow = saved;
}

// The slot commands the save and load functions post, as the window gets them.
class SlotCommands : public SystemFunctions {
 protected:
  void SetUp() override {
    SystemFunctions::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &slot_proc;
    wc.lpszClassName = "slot_commands";
    RegisterClassA(&wc);
    saved_ = g_MainWindow;
    g_MainWindow = CreateWindowExA(0, "slot_commands", "main", WS_CHILD, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Replaces the hook with one that does nothing, so saving and loading here leave dialog boxes
    // alone.
    Script::ScenarioHooks().enable_dialog_box = [](bool) {};
    test_support::fill_data_tables();
    // The script host registers the system's memory variables when it
    // starts; these tests run the slot commands without starting it.
    Script::RegisterSystemMemoryVars();
  }
  void TearDown() override {
    DestroyWindow(g_MainWindow);
    UnregisterClassA("slot_commands", nullptr);
    g_MainWindow = saved_;
    SystemFunctions::TearDown();
  }
  // Removes the commands it reads, so each call returns what was posted since the last one, in
  // posting order.
  std::vector<WPARAM> posted() {
    std::vector<WPARAM> out;
    MSG m;
    while (PeekMessageA(&m, g_MainWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE)) out.push_back(m.wParam);
    return out;
  }
  test_support::temp_roots_t roots_;

 private:
  HWND saved_ = nullptr;
};

TEST_F(SlotCommands, LoadGameFileTakesTheLastAutomaticSlotForMinusOne) {
  // No automatic save yet: the ring stands before slot 100, at 109.
  Eval("_LoadGameFile(-2, 1)");
  // Slot 109 becomes 40309 and slot 110 becomes 40310, that is 40200 plus the slot; -2 above names
  // no slot and gives a low word of 0.
  Eval("_LoadGameFile(-1, 0)");
  Eval("_LoadGameFile(110, -1)");
  EXPECT_EQ(posted(), (std::vector<WPARAM>{MAKEWPARAM(0, 0x7F00), MAKEWPARAM(40309, 0), MAKEWPARAM(40310, 0x7F01)}));
  // Two automatic saves move the ring from 109 round to 100 and then to 101, so -1 now means 101
  // and posts 40301.
  ASSERT_EQ(Script::GetData("auto", "here", true, false, false, 0), Script::kSaveDone);
  ASSERT_EQ(Script::GetData("auto", "here", true, false, false, 0), Script::kSaveDone);
  Eval("_LoadGameFile(-1, 0)");
  EXPECT_EQ(posted(), (std::vector<WPARAM>{MAKEWPARAM(40301, 0)}));
  EXPECT_EQ(Eval("_LoadGameFile(-1)").rfind("ERROR:", 0), 0u);
}

TEST_F(SlotCommands, LoadGameDataLoadsAtOnceAndRedefinitionWritesTheMemorySave) {
  Script::SetVar("SystemFlag", 3);
  ASSERT_EQ(Script::GetData("auto", "here", true, false, false, 0), Script::kSaveDone);
  // Both changes come after the save, so loading must bring 3 back and also drop the variable that
  // the save does not know.
  Script::SetVar("SystemFlag", 4);
  Script::SetVar("stray", 1);
  Eval("_LoadGameData(-1, false)");  // the automatic slot written last
  EXPECT_EQ(Script::GetVar("SystemFlag"), 3);
  EXPECT_FALSE(Script::HasVar("stray"));
  Eval("_LoadGameData(111, false)");  // no slot: nothing
  EXPECT_EQ(Script::GetVar("SystemFlag"), 3);

  Script::SetVar("SystemFlag", 8);
  Eval("_RedefinitionMemoryVar('')");
  // Clearing first makes sure that the value read next comes from the memory save and not from the
  // live variables, where it was 8.
  Script::ClearVariables();
  ASSERT_TRUE(Script::LoadMemoryVariables());
  EXPECT_EQ(Script::GetVar("SystemFlag"), 3) << "the empty text writes nothing";
  Script::SetVar("SystemFlag", 8);
  Eval("_RedefinitionMemoryVar('*all')");
  Script::ClearVariables();
  ASSERT_TRUE(Script::LoadMemoryVariables());
  EXPECT_EQ(Script::GetVar("SystemFlag"), 8);
  // Loading with _LoadGameData works directly, without a window command, unlike _LoadGameFile.
  EXPECT_TRUE(posted().empty());
}

}  // namespace
}  // namespace script_test

namespace script_test {
namespace {

// The save and load screens opened by the scripts: one script screen at a
// time, beside any the system menu opened.
TEST_F(SlotCommands, SaveMenuAndLoadMenuOpenOneScriptScreenAtATime) {
  ASSERT_TRUE(ostrel::system::OpenSystemMenu());
  // The system menu and its save screen fill two places in the queue. The script's own screen
  // makes three, and the two refused calls after it add nothing.
  ASSERT_TRUE(ostrel::system::OpenSaveMenu(false, false));
  EXPECT_EQ(Eval("return _SaveMenu(false)"), "true") << "beside a system-menu screen";
  EXPECT_EQ(Eval("return _SaveMenu(nil)"), "false");
  EXPECT_EQ(Eval("return _LoadMenu()"), "false");
  EXPECT_EQ(ostrel::system::TopLevelMenuQueue().size(), 3u);
  // The argument count is checked: _LoadMenu takes none, and _SaveMenu needs one, for which even
  // nil will do.
  EXPECT_EQ(Eval("_LoadMenu(1)").rfind("ERROR:", 0), 0u);
  EXPECT_EQ(Eval("_SaveMenu()").rfind("ERROR:", 0), 0u);
  // Emptying the queue also ends the script's screen, so the next call may open one again.
  ostrel::system::TopLevelMenuQueue().clear();
  EXPECT_EQ(Eval("return _LoadMenu()"), "true");
  auto screen = std::dynamic_pointer_cast<ostrel::system::save_load_menu_t>(ostrel::system::TopLevelMenuQueue().front());
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->system_menu());
  EXPECT_EQ(screen->kind(), ostrel::system::save_load_menu_t::kLoad);
  ostrel::system::TopLevelMenuQueue().clear();
}

}  // namespace
}  // namespace script_test
