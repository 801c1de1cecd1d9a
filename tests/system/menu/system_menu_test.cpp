// The system menu: its entries by the system flags, the screen-mode entry,
// the preferences, and F6 with the screens it opened.
#include "system/menu/system_menu.h"

#include <gtest/gtest.h>

#include "base/main_window.h"
#include "host/win/win.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/message/SystemSwitches.h"
#include "system/menu/openers.h"
#include "system/menu/save_load_menu.h"
#include "tests/system/system_fixture.h"

namespace {

using ostrel::system::system_menu_t;
using ostrel::system::TopLevelMenuQueue;

// Drives the system menu as a player would, by putting the cursor on a row and calling Decide,
// then reads the result from the menu queue, the interface sounds and the commands posted to the
// main window. SetUp sets system flags 0 to 2, and a test clears one to see an entry locked. No
// window procedure runs while a test checks the posted commands, so a test that needs a command
// handled passes it to the menu's host by hand.
class SystemMenu : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    for (int flag : {0, 1, 2}) Script::SetSystemFlag(flag, 1);
  }
  std::shared_ptr<system_menu_t> open() {
    EXPECT_TRUE(ostrel::system::OpenSystemMenu());
    // An opened menu goes to the front of the queue; the cast gives null if some other kind of
    // menu is there.
    return std::dynamic_pointer_cast<system_menu_t>(TopLevelMenuQueue().front());
  }
  static void choose_row(system_menu_t& m, int row) {
    m.menu().cursor = menu2::Grid{0, row};
    m.menu().Decide(true, &m.menu().cursor, false);
  }
  // Takes all posted messages off the window's queue, not just the one asked for, so a second call
  // sees what was posted after this one.
  static bool posted(UINT message, WPARAM wparam) {
    MSG m;
    bool found = false;
    while (PeekMessageA(&m, g_MainWindow, 0, 0, PM_REMOVE)) found |= m.message == message && m.wParam == wparam;
    return found;
  }
};

TEST_F(SystemMenu, EntriesFollowTheFlags) {
  Script::SetSystemFlag(1, 0);
  auto m = open();
  const auto& items = m->menu().columns[0].items;
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(host::text::cp932_to_utf8(items[0].text), "セーブ");
  EXPECT_EQ(items[0].colours[0], 0xFF808080u);
  EXPECT_EQ(items[1].colours[0], 0xFFFFFFFFu);
  // A grey row still receives the decision: it answers with se003 and the queue keeps its single
  // menu, while the white row below opens a screen in front.
  choose_row(*m, 0);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se003"});
  EXPECT_EQ(TopLevelMenuQueue().size(), 1u);
  choose_row(*m, 1);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"});
  EXPECT_TRUE(std::dynamic_pointer_cast<ostrel::system::load_menu_t>(TopLevelMenuQueue().front()));
  EXPECT_EQ(TopLevelMenuQueue().size(), 2u) << "the menu stays open under the screen";
}

TEST_F(SystemMenu, TheScreenModeEntryFollowsTheMode) {
  g_Windowed = true;
  auto m = open();
  EXPECT_EQ(host::text::cp932_to_utf8(m->menu().columns[0].items[2].text), "フルスクリーンにする");
  choose_row(*m, 2);
  EXPECT_TRUE(posted(WM_COMMAND, 41004));
  m->host()->WindowMessage(g_MainWindow, WM_COMMAND, 41004, 0);
  g_Windowed = false;  // the window procedure switched
  // Flipping g_Windowed alone does not touch the open menu; this message makes it write the
  // entry's text again.
  m->host()->WindowMessage(g_MainWindow, system_menu_t::kScreenModeChanged, 0, 0);
  EXPECT_EQ(host::text::cp932_to_utf8(m->menu().columns[0].items[2].text), "ウィンドウ表示にする");
  EXPECT_EQ(TopLevelMenuQueue().size(), 1u);
  g_Windowed = true;
}

TEST_F(SystemMenu, PreferencesCloseEveryMenuFirst) {
  auto m = open();
  ASSERT_TRUE(ostrel::system::OpenSaveMenu(true, false));
  // Drops the test's own reference, so that emptying the queue really ends the menu.
  m.reset();
  // The host is held here because the call below empties the queue and with it the menus that
  // refer to the host.
  std::shared_ptr<ostrel::system::toplevel_t> host = TopLevelMenuQueue().front()->host();
  EXPECT_FALSE(host->WindowMessage(g_MainWindow, WM_COMMAND, 41012, 0));
  EXPECT_TRUE(TopLevelMenuQueue().empty());
  // The host consumed the command and posted it again, so it arrives once more when no menu is
  // left.
  EXPECT_TRUE(posted(WM_COMMAND, 41012));
}

TEST_F(SystemMenu, F6ClosesTheMenuAndItsScreensFrontFirst) {
  auto m = open();
  choose_row(*m, 0);
  ASSERT_EQ(TopLevelMenuQueue().size(), 2u);
  EXPECT_FALSE(ostrel::system::IsSystemMenuActive()) << "a screen of its layer is open";
  // A weak reference does not keep the screen alive, so its expiry shows that closing released it.
  std::weak_ptr<ostrel::system::toplevel_menu_t> screen = TopLevelMenuQueue().front();
  EXPECT_TRUE(ostrel::system::ToggleSystemMenu());
  EXPECT_TRUE(TopLevelMenuQueue().empty());
  EXPECT_TRUE(screen.expired());
  Script::GetScenarioState().programClosing = 1;
  EXPECT_FALSE(ostrel::system::IsSystemMenuActive());
  EXPECT_FALSE(ostrel::system::ToggleSystemMenu()) << "the program is closing";
}

}  // namespace
