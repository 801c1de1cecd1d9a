#include "core/core_hooks.h"

#include "app/frame.h"
#include "app/frame_hooks.h"
#include "host/win/win.h"

namespace ostrel::core {

bool core_hooks_t::main_window_active() { return g_MainWindow == nullptr || GetActiveWindow() == g_MainWindow; }

bool core_hooks_t::is_main_window(HWND hwnd) { return hwnd == g_MainWindow; }

void core_hooks_t::post_to_main_window(UINT message, WPARAM wparam, LPARAM lparam) {
  if (g_MainWindow) PostMessageA(g_MainWindow, message, wparam, lparam);
}

bool core_hooks_t::top_level_open() {
  auto& frame = FrameHooks();
  return frame.top_level_count && frame.top_level_count() != 0;
}

void core_hooks_t::advance_input_clock(double dt) {
  auto& frame = FrameHooks();
  if (frame.add_input_time) frame.add_input_time(dt);
}

bool core_hooks_t::poll_input(int mode) {
  ++poll_serial_;
  auto& frame = FrameHooks();
  return frame.poll_input && frame.poll_input();
}

void core_hooks_t::set_cursor_mode(int mode) {
  auto& frame = FrameHooks();
  if (frame.set_cursor_mode) frame.set_cursor_mode(mode);
}

namespace {
core_hooks_t g_default_hooks;
core_hooks_t* g_hooks = &g_default_hooks;
}  // namespace

core_hooks_t& core_hooks() { return *g_hooks; }

core_hooks_t* set_core_hooks(core_hooks_t* hooks) {
  core_hooks_t* previous = g_hooks == &g_default_hooks ? nullptr : g_hooks;
  g_hooks = hooks ? hooks : &g_default_hooks;
  return previous;
}

}  // namespace ostrel::core
