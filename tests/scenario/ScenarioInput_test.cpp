// The window's messages while the story is on top: the wheel's notches as
// Up and Down keys, the story's keys and clicks (taken without effect while
// input is disabled), the program's own pointer move, and nothing taken in
// the program's dialog mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/win/win.h"
#include "host/win/win_types.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/ScriptProcess.h"
#include "tests/support/core_surroundings_double.h"
#include "tests/support/main_window.h"

namespace {

class ScenarioInput : public ::testing::Test {
 protected:
  // The keys posted to the main window since the last call.
  static std::vector<WPARAM> PostedKeys() {
    std::vector<WPARAM> keys;
    MSG msg;
    while (PeekMessageA(&msg, g_MainWindow, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) keys.push_back(msg.wParam);
    return keys;
  }
  int Send(UINT message, WPARAM wparam = 0) { return process.WindowMessage(g_MainWindow, message, wparam, 0); }
  int Wheel(int delta) { return Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)))); }

  test_support::main_window_t window;
  Script::CScriptProcess process;
  Script::ScenarioState& s = Script::GetScenarioState();
};

TEST_F(ScenarioInput, EachWholeNotchOfTheWheelPostsOneUpOrDown) {
  const struct {
    const char* name;
    std::vector<int> deltas;
    std::vector<WPARAM> keys;
    std::int64_t left;
  } cases[] = {
      {"one notch up", {120}, {VK_UP}, 0},
      {"one notch down", {-120}, {VK_DOWN}, 0},
      {"halves gather into a notch", {60, 60}, {VK_UP}, 0},
      {"a fine wheel keeps its remainder", {50, 50, 50}, {VK_UP}, 30},
      {"down keeps a negative remainder", {-200}, {VK_DOWN}, -80},
      {"three notches in one message post one key", {360}, {VK_UP}, 0},
      {"back and forth posts nothing", {60, -60}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.wheelAccumulator = 0;
    for (int d : c.deltas) EXPECT_EQ(Wheel(d), 0);
    EXPECT_EQ(PostedKeys(), c.keys);
    EXPECT_EQ(s.wheelAccumulator, c.left);
  }
  // The gathered movement is summed in 64 bits: no run of messages wraps it.
  s.wheelAccumulator = INT32_MAX;
  Wheel(119);
  EXPECT_EQ(PostedKeys(), std::vector<WPARAM>{VK_UP});
  EXPECT_GE(s.wheelAccumulator, 0);
  EXPECT_LT(s.wheelAccumulator, 120);
}

TEST_F(ScenarioInput, TheStorysKeysAndClicksAreTakenOtherKeysGoOn) {
  const struct {
    UINT message;
    WPARAM key;
    int enabled, disabled;  // the answers with input on and off
  } cases[] = {
      {WM_LBUTTONDOWN, 0, 0, 0}, {WM_RBUTTONDOWN, 0, 0, 0}, {WM_KEYDOWN, VK_RETURN, 0, 0},
      {WM_KEYDOWN, VK_ESCAPE, 0, 0}, {WM_KEYDOWN, VK_SPACE, 0, 0}, {WM_KEYDOWN, VK_LEFT, 0, 0},
      {WM_KEYDOWN, VK_DOWN, 0, 0},   {WM_KEYDOWN, 'A', 1, 0},       {WM_KEYDOWN, VK_F3, 1, 0},
      {WM_KEYUP, VK_RETURN, 1, 1},   {WM_CHAR, 'a', 1, 1},          {WM_COMMAND, 0, 1, 1},
  };
  for (const int disabled : {0, 1}) {
    s.inputDisabled = disabled;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "message " << c.message << " key " << c.key << " disabled " << disabled);
      EXPECT_EQ(Send(c.message, c.key), disabled ? c.disabled : c.enabled);
    }
  }
  // Taken without effect: the story's state is as it was.
  EXPECT_EQ(s.linkWaitPending, 0);
  EXPECT_EQ(s.hoveredLink, 0);
}

TEST_F(ScenarioInput, APointerMoveShowsTheCursorUnlessItWasTheProgramsOwn) {
  const std::vector<int>& modes = ostrel::test::core_surroundings_double_t::get().cursor_modes;
  s.ignoreNextMove = 1;
  EXPECT_EQ(Send(WM_MOUSEMOVE), 0);
  EXPECT_EQ(s.ignoreNextMove, 0);
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(Send(WM_MOUSEMOVE), 0);
  EXPECT_EQ(modes, std::vector<int>{1});
}

TEST_F(ScenarioInput, InTheDialogModeNothingIsTheStorys) {
  Script::ScenarioHooks().dialog_mode = [] { return true; };
  for (const UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_KEYDOWN, WM_MOUSEWHEEL}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Send(message, message == WM_KEYDOWN ? VK_RETURN : MAKEWPARAM(0, 120)), 1);
  }
  EXPECT_TRUE(PostedKeys().empty());
  EXPECT_EQ(s.wheelAccumulator, 0);
}

}  // namespace
