/*
 * Passes the cores' window, input and drawing calls on to the program's global objects, with a
 * fallback where one does not exist. Polling has two stages: the input object reads the devices,
 * then the frame's input record takes the result. The questions about held keys read that record,
 * so they answer for the last poll taken, not for the present moment. Device calls go through one
 * helper that is null without an application object or without its device.
 */
#include "core/devices.h"

#include <cstdint>
#include <vector>

#include "base/main_window.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/input/di_application.h"

namespace ostrel::core {

namespace {

IDirect3DDevice9* device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

}  // namespace

// GetActiveWindow answers for the calling thread's message queue, so this belongs on the main
// window's thread.
bool main_window_active() { return g_MainWindow == nullptr || GetActiveWindow() == g_MainWindow; }

bool is_main_window(HWND hwnd) { return hwnd == g_MainWindow; }

void post_to_main_window(UINT message, WPARAM wparam, LPARAM lparam) {
  // PostMessageA returns without waiting for the message to be handled.
  if (g_MainWindow) PostMessageA(g_MainWindow, message, wparam, lparam);
}

bool cursor_client_position(int& x, int& y) {
  // Cleared first, so a failed read leaves 0, 0 and not the caller's old values.
  x = y = 0;
  if (!g_MainWindow) return true;
  POINT p{};
  if (!GetCursorPos(&p) || !ScreenToClient(g_MainWindow, &p)) return false;
  x = p.x;
  y = p.y;
  return true;
}

std::uint32_t poll_serial() { return input_info::frame_input().polls; }

void advance_input_clock(double dt) { input_info::frame_input().clock += dt; }

bool poll_input(int mode) {
  if (g_DIApplication) g_DIApplication->Poll(static_cast<DWORD>(mode));
  input_info::frame_input_t& input = input_info::frame_input();
  // Runs even without an input object, in which case the record is handed null.
  input.take(g_DIApplication);
  return input.pad_pressed(9);
}

void poll_mouse_buttons() {
  if (!g_DIApplication) return;
  g_DIApplication->PollMouseButtons();
  input_info::frame_input().take(g_DIApplication, false);
}

bool ctrl_or_pad_held() {
  const input_info::frame_input_t& input = input_info::frame_input();
  return input.key_down(29) || input.key_down(157) || input.chosen_pad_down(1);
}

bool fast_forward_held() {
  const std::vector<input_info::binding_entry_t>& actions = input_info::action_bindings();
  if (actions.empty()) return ctrl_or_pad_held();
  const input_info::frame_input_t& input = input_info::frame_input();
  const int key = actions.back().codes[0];
  const int twin = input_info::paired_key(key);
  // Key 0 means that no key is bound, and a twin of 0 that the key has no partner; neither is
  // looked up.
  if (key != 0 && (input.key_down(key) || (twin != 0 && input.key_down(twin)))) return true;
  // The pad byte is read as signed: 1 to 128 name buttons 0 to 127.
  const int button = static_cast<std::int8_t>(actions.back().codes[1]);
  // The binding counts from 1 and the pad from 0, so a value of 1 asks for button index 0. Zero
  // and negative values mean no button.
  return button >= 1 && input.chosen_pad_down(button - 1);
}

viewport_t viewport() {
  if (!device()) return {};
  const D3DVIEWPORT9& vp = g_D3DApplication->viewport;
  const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  // Right and bottom lie one past the last pixel: X 100 with Width 200 gives 300, and pixel 299 is
  // the last inside.
  return {static_cast<int>(vp.X), static_cast<int>(vp.Y), static_cast<int>(vp.X + vp.Width),
          static_cast<int>(vp.Y + vp.Height), static_cast<int>(pp.BackBufferWidth),
          static_cast<int>(pp.BackBufferHeight)};
}

bool vsync_off() {
  return device() && g_D3DApplication->presentParameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
}

void clear(std::uint32_t count, const clear_rect_t* rects, std::uint32_t flags, std::uint32_t color, float z,
           std::uint32_t stencil) {
  if (auto* d = device()) d->Clear(count, rects, flags, color, z, stencil);
}

void set_world_transform(const D3DMATRIX& matrix) {
  auto* d = device();
  if (!d) return;
  // The application's copy is written together with the device's, so code reading either sees the
  // same matrix.
  static_cast<D3DMATRIX&>(g_D3DApplication->world) = matrix;
  d->SetTransform(D3DTS_WORLD, &matrix);
}

bool get_sampler_filters(std::uint32_t& min_filter, std::uint32_t& mag_filter) {
  auto* d = device();
  DWORD mn = 0;
  DWORD mg = 0;
  // Both reads go into locals and the outputs are written once both have succeeded, so a failure
  // cannot leave a mixed pair.
  if (!d || FAILED(d->GetSamplerState(0, D3DSAMP_MINFILTER, &mn)) ||
      FAILED(d->GetSamplerState(0, D3DSAMP_MAGFILTER, &mg)))
    return false;
  min_filter = mn;
  mag_filter = mg;
  return true;
}

void set_sampler_filters(std::uint32_t min_filter, std::uint32_t mag_filter) {
  if (auto* d = device()) {
    d->SetSamplerState(0, D3DSAMP_MINFILTER, min_filter);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, mag_filter);
  }
}

}  // namespace ostrel::core
