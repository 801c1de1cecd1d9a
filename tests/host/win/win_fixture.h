// A headless message layer with a manual clock, one game window and one
// message-only target whose procedures the test supplies.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/win/headless/headless_win.h"
#include "host/win/win.h"

namespace win_test {

using handler_t = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// One message as the procedure received it. Equality compares the four fields, so a test can check
// a whole list, order included, with one EXPECT_EQ.
struct seen_t {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  bool operator==(const seen_t&) const = default;
};

// A function-local static in an inline function gives the files that include this header one
// shared handler. While it is empty, messages go to DefWindowProcA.
inline handler_t& handler() {
  static handler_t h;
  return h;
}
inline std::vector<seen_t>& seen() {
  static std::vector<seen_t> s;
  return s;
}

inline LRESULT recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Creation and destruction stay out of the record but still reach the handler, so a test that
  // needs them collects them there.
  if (message != WM_CREATE && message != WM_DESTROY && message != WM_NCDESTROY)
    seen().push_back({hwnd, message, wparam, lparam});
  if (handler()) return handler()(hwnd, message, wparam, lparam);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::win::shutdown();
    ASSERT_TRUE(host::win::install_backend(host::win::create_headless_backend()));
    host::win::headless::set_manual_clock(true);
    WNDCLASSA wc{};
    // Without this style a second press would come as WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &recording_proc;
    wc.lpszClassName = "win_test";
    ASSERT_NE(RegisterClassA(&wc), 0);
    main = CreateWindowExA(WS_EX_APPWINDOW, "win_test", "main", WS_CAPTION | WS_VISIBLE, 0, 0, 640,
                           360, nullptr, nullptr, nullptr, nullptr);
    other = CreateWindowExA(0, "win_test", "MUSIC", 0, 0, 0, 0, 0, main, nullptr, nullptr, nullptr);
    ASSERT_TRUE(main && other);
    // Throws away what creating the windows queued, so a test's first drain returns only what the
    // test caused.
    drain();
  }
  void TearDown() override {
    host::win::shutdown();
    // Tests store lambdas that capture their locals by reference, and this static outlives those
    // locals.
    handler() = nullptr;
    seen().clear();
  }

  // Dispatches everything that is waiting now; returns what was dispatched.
  std::vector<seen_t> drain() {
    seen().clear();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) break;
      DispatchMessageA(&m);
    }
    auto out = seen();
    seen().clear();
    return out;
  }

  static host::win::event_t ev(host::win::event_t::kind_t kind) {
    host::win::event_t e;
    e.kind = kind;
    return e;
  }
  static host::win::event_t key(host::win::event_t::kind_t kind, int vk, int scan = 0) {
    auto e = ev(kind);
    e.vk = vk;
    e.scan = scan;
    return e;
  }

  HWND main = nullptr;
  HWND other = nullptr;
};

}  // namespace win_test
