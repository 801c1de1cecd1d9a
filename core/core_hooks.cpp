#include "core/core_hooks.h"

#include <memory>

#include "base/main_window.h"
#include "core/input_info.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/input/di_application.h"

namespace ostrel::core {

namespace {

IDirect3DDevice9* device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

viewport_t device_viewport() {
  if (!device()) return {};
  const D3DVIEWPORT9& vp = g_D3DApplication->viewport;
  const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  return {static_cast<int>(vp.X), static_cast<int>(vp.Y), static_cast<int>(vp.X + vp.Width),
          static_cast<int>(vp.Y + vp.Height), static_cast<int>(pp.BackBufferWidth),
          static_cast<int>(pp.BackBufferHeight)};
}

void set_device_world_transform(const D3DMATRIX& matrix) {
  auto* d = device();
  if (!d) return;
  static_cast<D3DMATRIX&>(g_D3DApplication->world) = matrix;
  d->SetTransform(D3DTS_WORLD, &matrix);
}

bool get_device_sampler_filters(std::uint32_t& min_filter, std::uint32_t& mag_filter) {
  auto* d = device();
  DWORD mn = 0;
  DWORD mg = 0;
  if (!d || FAILED(d->GetSamplerState(0, D3DSAMP_MINFILTER, &mn)) ||
      FAILED(d->GetSamplerState(0, D3DSAMP_MAGFILTER, &mg)))
    return false;
  min_filter = mn;
  mag_filter = mg;
  return true;
}

}  // namespace

core_hooks_t default_core_hooks() {
  core_hooks_t h;
  h.main_window_active = [] { return g_MainWindow == nullptr || GetActiveWindow() == g_MainWindow; };
  h.is_main_window = [](HWND hwnd) { return hwnd == g_MainWindow; };
  h.post_to_main_window = [](UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_MainWindow) PostMessageA(g_MainWindow, message, wparam, lparam);
  };

  h.pause_inactive = [] { return false; };

  h.top_level_open = [] { return false; };
  h.add_top_level_listener = [](const void*, std::function<void(bool)>) {};
  h.remove_top_level_listener = [](const void*) {};

  // The counter belongs to this table, so a test that replaces poll_input
  // sees a serial that no longer moves.
  auto polls = std::make_shared<std::uint32_t>(0);
  h.poll_serial = [polls] { return *polls; };
  h.advance_input_clock = [](double dt) {
    if (g_DIApplication) g_DIApplication->m_clock += dt;
  };
  h.poll_input = [polls](int mode) {
    ++*polls;
    if (!g_DIApplication) return false;
    g_DIApplication->Poll(static_cast<DWORD>(mode));
    return g_DIApplication->PadButtonPressed(9);
  };
  h.poll_mouse_buttons = [] {
    if (g_DIApplication) g_DIApplication->PollMouseButtons();
  };
  h.ctrl_or_pad_held = [] {
    const DIApplication* app = g_DIApplication;
    if (!app) return false;
    return (app->m_keys[29] & 0x80) || (app->m_keys[157] & 0x80) ||
           (app->HasPad() && (app->m_padState.joy.rgbButtons[1] & 0x80));
  };
  h.fast_forward_held = [] { return core_hooks().ctrl_or_pad_held(); };
  h.update_input_record = [](input_info::input_inf_t& record) { record.update_from_devices(); };

  h.cursor_client_position = [](int& x, int& y) {
    x = y = 0;
    if (!g_MainWindow) return true;
    POINT p{};
    if (!GetCursorPos(&p) || !ScreenToClient(g_MainWindow, &p)) return false;
    x = p.x;
    y = p.y;
    return true;
  };
  h.set_cursor_mode = [](int) {};

  h.viewport = &device_viewport;
  h.vsync_off = [] {
    return device() && g_D3DApplication->presentParameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
  };
  h.clear = [](std::uint32_t count, const clear_rect_t* rects, std::uint32_t flags, std::uint32_t color, float z,
               std::uint32_t stencil) {
    if (auto* d = device()) d->Clear(count, rects, flags, color, z, stencil);
  };
  h.set_world_transform = &set_device_world_transform;
  h.get_sampler_filters = &get_device_sampler_filters;
  h.set_sampler_filters = [](std::uint32_t min_filter, std::uint32_t mag_filter) {
    if (auto* d = device()) {
      d->SetSamplerState(0, D3DSAMP_MINFILTER, min_filter);
      d->SetSamplerState(0, D3DSAMP_MAGFILTER, mag_filter);
    }
  };

  h.reset_sound_buffer_levels = [] {};

  h.skip_mode = [] { return false; };
  h.set_skip_mode = [](bool) {};
  h.script_stack = [] { return std::vector<std::string>{}; };
  h.script_path = [](const std::string& name) { return name; };
  h.call_script = [](const std::string&, const std::string&) { return 0; };
  h.collect_script_garbage = [] {};
  return h;
}

core_hooks_t& core_hooks() {
  static core_hooks_t hooks = default_core_hooks();
  return hooks;
}

}  // namespace ostrel::core
