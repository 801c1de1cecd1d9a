/*
 * Tests window timers on the headless layer, whose clock is moved by hand with advance_ms. A timer
 * is set, time is advanced, and drain dispatches what is due and returns what the window saw. The
 * tests cover late timers, their rank behind input, nested message loops and timer procedures.
 */
#include <gtest/gtest.h>

#include "host/win/win.h"
#include "tests/host/win/win_fixture.h"

namespace win_test {
namespace {

using host::win::headless::advance_ms;

// Each comparison adds 0 or 1, so only WM_TIMER for this window and this id counts.
int count_timers(const std::vector<seen_t>& seen, HWND hwnd, UINT_PTR id) {
  int n = 0;
  for (auto& s : seen) n += s.message == WM_TIMER && s.hwnd == hwnd && s.wparam == id;
  return n;
}

TEST_F(WinTest, ALateTimerIsReportedOnceAndThenAfterItsInterval) {
  SetTimer(main, 7, 100, nullptr);
  advance_ms(99);
  EXPECT_EQ(count_timers(drain(), main, 7), 0);
  // The clock now stands at 449 ms, past the due times 100, 200, 300 and 400, yet a single message
  // comes.
  advance_ms(350);  // three intervals late
  EXPECT_EQ(count_timers(drain(), main, 7), 1);
  advance_ms(99);
  EXPECT_EQ(count_timers(drain(), main, 7), 0);
  // The next one is due at 449 + 100 = 549 ms, counted from the late report and not from the
  // original grid, which would give 500.
  advance_ms(1);
  EXPECT_EQ(count_timers(drain(), main, 7), 1);
  // Setting it again restarts its interval; killing it stops it.
  SetTimer(main, 7, 30, nullptr);
  advance_ms(30);
  EXPECT_EQ(count_timers(drain(), main, 7), 1);
  EXPECT_TRUE(KillTimer(main, 7));
  // The timer is already gone, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(main, 7));
  advance_ms(100);
  EXPECT_EQ(count_timers(drain(), main, 7), 0);
}

TEST_F(WinTest, InputComesBeforeADueTimerAndGetWaitsForTheNextOne) {
  SetTimer(main, 1, 40, nullptr);
  advance_ms(40);
  host::win::event_t e;
  e.kind = host::win::event_t::key_down;
  e.vk = 'Q';
  // Pushed after the timer became due, and still delivered first.
  host::win::headless::push_event(e);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_TIMER);
  // Nothing else waits: GetMessageA sleeps until the timer is due again.
  const DWORD before = m.time;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_TIMER);
  // The unsigned difference stays right even if the tick count wraps.
  EXPECT_GE(m.time - before, 40u);
}

TEST_F(WinTest, TimersKeepFiringInsideANestedModalLoop) {
  int nested_ticks = 0;
  // Dispatching inside the nested loop enters this same handler again, and those inner calls raise
  // nested_ticks until the loop ends at 3.
  handler() = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_TIMER) ++nested_ticks;
    if (msg == WM_USER + 1) {
      // A modal loop of its own, as a dialog runs one.
      MSG m;
      while (nested_ticks < 3 && GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
      return 1;
    }
    return DefWindowProcA(h, msg, wp, lp);
  };
  SetTimer(main, 2, 25, nullptr);
  PostMessageA(main, WM_USER + 1, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  // The call returns the handler's 1 only after the nested loop has ended.
  EXPECT_EQ(DispatchMessageA(&m), 1);
  EXPECT_EQ(nested_ticks, 3);
}

// A timer procedure is a plain function pointer, so its calls are recorded in a global.
std::vector<std::pair<HWND, UINT_PTR>> g_proc_calls;
void timer_proc(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
  EXPECT_EQ(msg, WM_TIMER);
  g_proc_calls.emplace_back(hwnd, id);
}

TEST_F(WinTest, TimerProceduresRunWithoutAWindowOrInsteadOfTheWindowProcedure) {
  g_proc_calls.clear();
  // Without a window the requested id 0 is replaced by a new one. The returned value is what
  // KillTimer needs later.
  const UINT_PTR a = SetTimer(nullptr, 0, 10, &timer_proc);
  const UINT_PTR b = SetTimer(nullptr, 0, 10, &timer_proc);
  ASSERT_NE(a, 0u);
  ASSERT_NE(a, b);
  SetTimer(main, 9, 10, &timer_proc);
  advance_ms(10);
  auto seen_by_window = drain();
  // The timer belongs to the window, but its procedure takes the message, so the window procedure
  // must not see it.
  EXPECT_EQ(count_timers(seen_by_window, main, 9), 0);
  EXPECT_EQ(g_proc_calls.size(), 3u);
  EXPECT_TRUE(KillTimer(nullptr, a));
  g_proc_calls.clear();
  advance_ms(10);
  drain();
  // With the first timer killed, the others fire in the order they were set.
  EXPECT_EQ(g_proc_calls, (std::vector<std::pair<HWND, UINT_PTR>>{{nullptr, b}, {main, 9}}));
}

}  // namespace
}  // namespace win_test
