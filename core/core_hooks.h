// What the scene cores need of the device, the input layer, the cursor, the
// settings, the system screens, the sound buffers and the scenario: the parts
// above the core that it must call, the device, window and input object that
// tests replace (their defaults serve the real ones), and the sound services
// that do not exist yet (once one is built below the core, the core calls it
// directly and its entries go). The
// table starts with the defaults, which keep a core running headless; start-up
// replaces an entry when the part that serves it exists, and a test replaces
// single entries and restores the table afterwards. The frame reads the
// services it shares with the scene (input clock and poll, cursor mode, open
// system screens) from here too, so each is installed once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"

namespace ostrel::input_info {
class input_inf_t;
}

namespace ostrel::core {

// The device viewport and the back-buffer size, in pixels.
struct viewport_t {
  int left = 0;
  int top = 0;
  int right = 1280;
  int bottom = 720;
  int width = 1280;
  int height = 720;
};

// A cleared rectangle (x1, y1, x2, y2) as the device takes it.
using clear_rect_t = D3DRECT;

struct core_hooks_t {
  // Window.
  std::function<bool()> main_window_active;
  std::function<bool(HWND hwnd)> is_main_window;
  std::function<void(UINT message, WPARAM wparam, LPARAM lparam)> post_to_main_window;

  // Settings.
  std::function<bool()> pause_inactive;

  // System top-level screens (system menu, message boxes, save screens).
  std::function<bool()> top_level_open;
  std::function<void(const void* key, std::function<void(bool opened)> listener)> add_top_level_listener;
  std::function<void(const void* key)> remove_top_level_listener;

  // Input layer.
  std::function<std::uint32_t()> poll_serial;
  std::function<void(double dt)> advance_input_clock;
  // Polls every device (mode 7); true when pad button index 9 has just gone down.
  std::function<bool(int mode)> poll_input;
  std::function<void()> poll_mouse_buttons;
  // Left or right Ctrl, or pad button index 1 of a pad the pad test accepts.
  std::function<bool()> ctrl_or_pad_held;
  // The fast-forward binding on top of the binding stack.
  std::function<bool()> fast_forward_held;
  std::function<void(input_info::input_inf_t& record)> update_input_record;

  // Cursor layer: client position of the mouse (false when unknown) and mode.
  std::function<bool(int& x, int& y)> cursor_client_position;
  std::function<void(int mode)> set_cursor_mode;

  // Device.
  std::function<viewport_t()> viewport;
  std::function<bool()> vsync_off;
  std::function<void(std::uint32_t count, const clear_rect_t* rects, std::uint32_t flags, std::uint32_t color,
                     float z, std::uint32_t stencil)>
      clear;
  // Also kept as the application object's world transform.
  std::function<void(const D3DMATRIX& matrix)> set_world_transform;
  std::function<bool(std::uint32_t& min_filter, std::uint32_t& mag_filter)> get_sampler_filters;
  std::function<void(std::uint32_t min_filter, std::uint32_t mag_filter)> set_sampler_filters;

  // Sound: every buffer forgets its cached levels after a settings change.
  std::function<void()> reset_sound_buffer_levels;

  // Scenario and script host.
  std::function<bool()> skip_mode;
  std::function<void(bool on)> set_skip_mode;
  // Names of the scripts on the scenario's stack, innermost last.
  std::function<std::vector<std::string>()> script_stack;
  // A script file name resolved through the script path table.
  std::function<std::string(const std::string& name)> script_path;
  // Non-zero when the script was started (it runs over the next frames).
  std::function<int(const std::string& path, const std::string& label)> call_script;
  std::function<void()> collect_script_garbage;
};

// A table with every entry filled with the behaviour the core has on its own:
// the main window, the device record and the input object when they exist
// (full-size viewport, nothing drawn and no key held when they do not), no
// system screen, the script name unchanged and no script started. poll_serial answers how many
// times this table's poll_input ran; fast_forward_held asks the program's
// ctrl_or_pad_held.
core_hooks_t default_core_hooks();

// The program's one table. It starts as default_core_hooks(), so no entry is
// ever empty; replace entries, never clear them.
core_hooks_t& core_hooks();

}  // namespace ostrel::core
