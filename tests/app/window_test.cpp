// The main window's place: the one stored at the end of a run is where the
// next run puts the window, under a window manager that frames it, and a
// stored place off the display is pulled back onto it; after Alt+Enter
// twice the window wears its frame again and stands among the others.
#include "app/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/registry_store.h"
#include "host/win/headless/headless_win.h"
#include "tests/app/shell_fixture.h"

namespace {

class WindowPlace : public shell_test::ShellTest {
 protected:
  static RECT stored() {
    std::int32_t v[4] = {};
    DWORD size = 0;
    if (!RegReadDword("main", "WindowRect", v, sizeof v, &size) || size != sizeof v) return RECT{-1, -1, -1, -1};
    return RECT{v[0], v[1], v[2], v[3]};
  }
  static void store(RECT r) {
    const std::int32_t v[4] = {r.left, r.top, r.right, r.bottom};
    RegWriteValue(HKEY_CURRENT_USER, "main", "WindowRect", REG_BINARY, v, sizeof v);
  }
  // One run's window, as start-up makes and lays it out and the end keeps
  // its place, under a window manager whose frame has a title bar of 20
  // pixels and borders of 1.
  static RECT run() {
    EXPECT_TRUE(host::win::init(true));
    EXPECT_TRUE(host::win::headless::set_window_frame(1, 20));
    g_PresentParameters.Windowed = TRUE;
    EXPECT_NE(CreateMainWindow(), nullptr);
    RestoreWindowRect(0);
    FitWindowToMonitor();
    g_WindowReady = true;
    SaveWindowRect();
    g_WindowReady = false;
    DestroyWindow(g_MainWindow);
    g_MainWindow = nullptr;
    DestroyMenu(g_MainMenu);
    g_MainMenu = nullptr;
    host::win::shutdown();
    return stored();
  }
};

TEST_F(WindowPlace, TheStoredPlaceStaysOverFiveStartsUnderAFrame) {
  const RECT first = run();
  ASSERT_NE(first.left, -1) << "the first run keeps its place";
  for (int start = 2; start <= 5; ++start) {
    SCOPED_TRACE(start);
    const RECT again = run();
    EXPECT_EQ(again.left, first.left);
    EXPECT_EQ(again.top, first.top) << "the place does not creep by the frame";
  }
}

TEST_F(WindowPlace, AStoredPlaceOffTheDisplayIsPulledBackOntoIt) {
  // The headless display is 1920 x 1080; the window 1280 x 720 with its menu strip.
  for (const RECT off : {RECT{5000, 3000, 6280, 3744}, RECT{-4000, -900, -2720, -156}}) {
    store(off);
    const RECT placed = run();
    EXPECT_GE(placed.left, 0);
    EXPECT_GE(placed.top, 0);
    EXPECT_LE(placed.right, 1920);
    EXPECT_LE(placed.bottom, 1080);
  }
}

// Into full screen and back, twice: the frame goes with the full screen
// and comes back with the window, its title bar and close box with it.
TEST_F(WindowPlace, TheFrameComesBackAfterEachReturnFromFullScreen) {
  make_window_and_device();
  ASSERT_TRUE(host::win::headless::set_window_frame(1, 20));
  RestoreWindowRect(0);
  const auto frame = [] {
    RECT r{};
    POINT client{0, 0};
    EXPECT_TRUE(GetWindowRect(g_MainWindow, &r));
    EXPECT_TRUE(ClientToScreen(g_MainWindow, &client));
    return POINT{client.x - r.left, client.y - r.top};
  };
  const POINT framed = frame();
  ASSERT_EQ(framed.x, 1) << "the window starts framed";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ToggleScreenMode();
    ASSERT_FALSE(g_Windowed);
    EXPECT_EQ(frame().x, 0) << "no frame in full screen";
    ToggleScreenMode();
    ASSERT_TRUE(g_Windowed);
    const POINT back = frame();
    EXPECT_EQ(back.x, framed.x) << "the frame is back";
    EXPECT_EQ(back.y, framed.y);
    const auto style = static_cast<DWORD>(GetWindowLongA(g_MainWindow, GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION)) << "the title bar";
    EXPECT_NE(style & WS_SYSMENU, 0u) << "the close box";
  }
}

// Into full screen and back, twice, under a window manager that keeps a
// full-screen window's stacking to itself: each time the window comes back
// among the other windows, not kept above them.
TEST_F(WindowPlace, EachReturnFromFullScreenPutsTheWindowBackAmongTheOthers) {
  make_window_and_device();
  for (int round = 1; round <= 2; ++round) {
    ToggleScreenMode();
    ASSERT_FALSE(g_Windowed);
    ToggleScreenMode();
    ASSERT_TRUE(g_Windowed);
  }
  const std::vector<std::string> round{"on top", "full screen", "window", "not on top"};
  std::vector<std::string> both = round;
  both.insert(both.end(), round.begin(), round.end());
  EXPECT_EQ(host::win::headless::window_journal(), both);
  EXPECT_FALSE(GetWindowLongA(g_MainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

}  // namespace
