// A main window on the headless window layer, for tests that read the
// pointer and the active window through the real calls: a visible popup at
// (200, 200) on the screen made g_MainWindow and given the focus. The pointer
// moves in its client pixels. The previous main window comes back at the end.
#pragma once

#include "base/main_window.h"
#include "host/win/win.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win_backend.h"

namespace test_support {

class main_window_t {
 public:
  // Where the window sits on the screen: room for a pointer left of or above it.
  static constexpr int kLeft = 200;
  static constexpr int kTop = 200;

  main_window_t() {
    host::win::shutdown();
    host::win::install_backend(host::win::create_headless_backend());
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "test_main_window";
    RegisterClassA(&wc);
    saved_ = g_MainWindow;
    g_MainWindow = CreateWindowExA(0, "test_main_window", "main", WS_POPUP | WS_VISIBLE, kLeft, kTop, 1280, 720, nullptr,
                                   nullptr, nullptr, nullptr);
    // The window system gives it the focus.
    host::win::event_t focus;
    focus.kind = host::win::event_t::focus_gained;
    host::win::headless::push_event(focus);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  ~main_window_t() {
    host::win::shutdown();
    g_MainWindow = saved_;
  }
  main_window_t(const main_window_t&) = delete;
  main_window_t& operator=(const main_window_t&) = delete;

  // Puts the pointer at client pixel (x, y) of the main window.
  void move_pointer(int x, int y) {
    POINT p{x, y};
    ClientToScreen(g_MainWindow, &p);
    SetCursorPos(p.x, p.y);
  }

 private:
  HWND saved_ = nullptr;
};

}  // namespace test_support
