/*
 * Checks raw mouse input and cursor positioning on the headless window layer. Events are pushed
 * into the layer, drain dispatches the resulting messages to the fixture's window, and
 * report_reader_t fetches each raw report from inside the window procedure. Registration decides
 * whether WM_INPUT is queued at all, so the first test registers the mouse, reads the reports and
 * then removes it again.
 */
#include <gtest/gtest.h>

#include "tests/host/win/win_fixture.h"

namespace {

using host::win::event_t;
using win_test::WinTest;

// Reads every WM_INPUT report while it is being handled (the handle is valid
// only then), the way a window procedure reads it.
struct report_reader_t {
  // In order of arrival, one for each WM_INPUT handled.
  std::vector<RAWINPUT> reports;
  report_reader_t() {
    // The handler captures this, so the reader must stay alive and in place while messages are
    // dispatched.
    win_test::handler() = [this](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (message != WM_INPUT) return DefWindowProcA(hwnd, message, wparam, lparam);
      const auto raw = reinterpret_cast<HRAWINPUT>(lparam);
      UINT size = 0;
      // A null buffer asks for the size alone: the call returns 0 and fills in size.
      EXPECT_EQ(GetRawInputData(raw, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)), 0u);
      EXPECT_EQ(size, sizeof(RAWINPUT));
      RAWINPUT report{};
      // A separate variable, so the failed attempt with too small a buffer cannot disturb the size
      // used by the real read.
      UINT small = 8;
      EXPECT_EQ(GetRawInputData(raw, RID_INPUT, &report, &small, sizeof(RAWINPUTHEADER)), static_cast<UINT>(-1));
      EXPECT_EQ(GetRawInputData(raw, RID_INPUT, &report, &size, sizeof(RAWINPUTHEADER)), sizeof(RAWINPUT));
      reports.push_back(report);
      return 1;
    };
  }
};

std::vector<UINT> messages_of(const std::vector<win_test::seen_t>& seen) {
  std::vector<UINT> out;
  for (const auto& s : seen) out.push_back(s.message);
  return out;
}

TEST_F(WinTest, ARegisteredMouseQueuesRawReportsBeforeItsMessages) {
  const RAWINPUTDEVICE mouse{1, 2, 0, nullptr};
  ASSERT_TRUE(RegisterRawInputDevices(&mouse, 1, sizeof mouse));
  event_t move = ev(event_t::mouse_move);
  move.x = 10, move.y = 20, move.dx = 3, move.dy = -2;
  host::win::headless::push_event(move);
  // x changes from 10 to 12 with y left at 20. The motions 3 and 2 add up to 5, and -2 and 0 to
  // -2, which the first report must show.
  move.x = 12, move.dx = 2, move.dy = 0;
  host::win::headless::push_event(move);  // coalesced with the first move, motion summed
  event_t down = ev(event_t::mouse_down);
  down.button = event_t::right;
  host::win::headless::push_event(down);
  event_t wheel = ev(event_t::mouse_wheel);
  wheel.wheel = -120;
  host::win::headless::push_event(wheel);

  // Installed before draining, since the reports can be read only during dispatch.
  report_reader_t reader;
  EXPECT_EQ(messages_of(drain()),
            (std::vector<UINT>{WM_INPUT, WM_MOUSEMOVE, WM_INPUT, WM_RBUTTONDOWN, WM_INPUT, WM_MOUSEWHEEL}));
  const std::vector<RAWINPUT>& reports = reader.reports;
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].mouse.lLastX, 5);
  EXPECT_EQ(reports[0].mouse.lLastY, -2);
  EXPECT_EQ(reports[1].mouse.usButtonFlags, RI_MOUSE_RIGHT_BUTTON_DOWN);
  EXPECT_EQ(reports[2].mouse.usButtonFlags, RI_MOUSE_WHEEL);
  EXPECT_EQ(static_cast<SHORT>(reports[2].mouse.usButtonData), -120);

  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  ASSERT_TRUE(ScreenToClient(main, &p));
  EXPECT_EQ(p.x, 0);  // the button event came at (0, 0)

  // After removal the same press must no longer produce a raw report.
  const RAWINPUTDEVICE removed{1, 2, RIDEV_REMOVE, nullptr};
  ASSERT_TRUE(RegisterRawInputDevices(&removed, 1, sizeof removed));
  host::win::headless::push_event(down);
  reader.reports.clear();
  drain();
  EXPECT_TRUE(reader.reports.empty());
}

TEST_F(WinTest, SetCursorPosMovesThePointerUnlessTheWindowSystemForbidsIt) {
  POINT target{40, 50};
  // SetCursorPos takes screen coordinates, so the client point is converted first and the result
  // converted back.
  ClientToScreen(main, &target);
  ASSERT_TRUE(SetCursorPos(target.x, target.y));
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(main, &p);
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 50);
  host::win::headless::set_pointer_warp(false);
  EXPECT_FALSE(SetCursorPos(0, 0));
  GetCursorPos(&p);
  ScreenToClient(main, &p);
  // The refused call must leave the pointer where the earlier one put it, not at the requested 0.
  EXPECT_EQ(p.x, 40);
}

}  // namespace
