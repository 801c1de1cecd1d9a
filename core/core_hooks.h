// What the scene cores need of the device, the input layer, the cursor, the
// settings, the system screens, the sound buffers and the scenario. Each
// subsystem installs its side when it starts; until then the defaults keep a
// core running headless (full-size viewport, nothing drawn). The frame reads
// the services it shares with the scene (input clock and poll, cursor mode,
// open system screens) from here too, so each is installed once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

class core_hooks_t {
 public:
  virtual ~core_hooks_t() = default;

  // Window.
  virtual bool main_window_active();
  virtual bool is_main_window(HWND hwnd);
  virtual void post_to_main_window(UINT message, WPARAM wparam, LPARAM lparam);

  // Settings.
  virtual bool pause_inactive() { return false; }
  virtual std::uint32_t texture_filter() { return 2; }

  // System top-level screens (system menu, message boxes, save screens).
  virtual bool top_level_open() { return false; }
  virtual void add_top_level_listener(const void* key, std::function<void(bool opened)> listener) {}
  virtual void remove_top_level_listener(const void* key) {}

  // Input layer.
  virtual std::uint32_t poll_serial() { return poll_serial_; }
  virtual void advance_input_clock(double dt) {}
  // Polls every device (mode 7); true when pad button index 9 has just gone down.
  virtual bool poll_input(int mode);
  virtual void poll_mouse_buttons() {}
  // Left or right Ctrl, or pad button index 1 of a pad the pad test accepts.
  virtual bool ctrl_or_pad_held() { return false; }
  // The fast-forward binding on top of the binding stack (default: as above).
  virtual bool fast_forward_held() { return ctrl_or_pad_held(); }
  virtual void update_input_record(input_info::input_inf_t& record) {}

  // Cursor layer: client position of the mouse (false when unknown) and mode.
  virtual bool cursor_client_position(int& x, int& y) {
    x = y = 0;
    return true;
  }
  virtual void set_cursor_mode(int mode) {}

  // Device (the defaults use the program's device record when it exists).
  virtual viewport_t viewport();
  virtual bool vsync_off();
  virtual void clear(std::uint32_t count, const clear_rect_t* rects, std::uint32_t flags,
                     std::uint32_t color, float z, std::uint32_t stencil);
  // Also kept as the application object's world transform.
  virtual void set_world_transform(const D3DMATRIX& matrix);
  virtual bool get_sampler_filters(std::uint32_t& min_filter, std::uint32_t& mag_filter);
  virtual void set_sampler_filters(std::uint32_t min_filter, std::uint32_t mag_filter);
  virtual void begin_2d_scope() {}
  virtual void end_2d_scope() {}

  // Sound: every buffer forgets its cached levels after a settings change.
  virtual void reset_sound_buffer_levels() {}

  // Scenario and script host.
  virtual bool skip_mode() { return false; }
  virtual void set_skip_mode(bool on) {}
  // Names of the scripts on the scenario's stack, innermost last.
  virtual std::vector<std::string> script_stack() { return {}; }
  // A script file name resolved through the script path table.
  virtual std::string script_path(const std::string& name) { return name; }
  // Non-zero when the script was started (it runs over the next frames).
  virtual int call_script(const std::string& path, const std::string& label) { return 0; }
  virtual void collect_script_garbage() {}

 protected:
  std::uint32_t poll_serial_ = 0;
};

core_hooks_t& core_hooks();
// Installs hooks (null: the defaults); returns the previous ones.
core_hooks_t* set_core_hooks(core_hooks_t* hooks);

}  // namespace ostrel::core
