#include "core/core_hooks.h"

#include "base/main_window.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"

namespace ostrel::core {

bool core_hooks_t::main_window_active() { return g_MainWindow == nullptr || GetActiveWindow() == g_MainWindow; }

bool core_hooks_t::is_main_window(HWND hwnd) { return hwnd == g_MainWindow; }

void core_hooks_t::post_to_main_window(UINT message, WPARAM wparam, LPARAM lparam) {
  if (g_MainWindow) PostMessageA(g_MainWindow, message, wparam, lparam);
}

bool core_hooks_t::poll_input(int mode) {
  ++poll_serial_;
  return false;
}

namespace {
IDirect3DDevice9* device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }
}  // namespace

viewport_t core_hooks_t::viewport() {
  if (!device()) return {};
  const D3DVIEWPORT9& vp = g_D3DApplication->viewport;
  const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  return {static_cast<int>(vp.X), static_cast<int>(vp.Y), static_cast<int>(vp.X + vp.Width),
          static_cast<int>(vp.Y + vp.Height), static_cast<int>(pp.BackBufferWidth),
          static_cast<int>(pp.BackBufferHeight)};
}

bool core_hooks_t::vsync_off() {
  return device() && g_D3DApplication->presentParameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
}

void core_hooks_t::clear(std::uint32_t count, const clear_rect_t* rects, std::uint32_t flags, std::uint32_t color,
                         float z, std::uint32_t stencil) {
  if (auto* d = device()) d->Clear(count, rects, flags, color, z, stencil);
}

void core_hooks_t::set_world_transform(const D3DMATRIX& matrix) {
  auto* d = device();
  if (!d) return;
  static_cast<D3DMATRIX&>(g_D3DApplication->world) = matrix;
  d->SetTransform(D3DTS_WORLD, &matrix);
}

bool core_hooks_t::get_sampler_filters(std::uint32_t& min_filter, std::uint32_t& mag_filter) {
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

void core_hooks_t::set_sampler_filters(std::uint32_t min_filter, std::uint32_t mag_filter) {
  if (auto* d = device()) {
    d->SetSamplerState(0, D3DSAMP_MINFILTER, min_filter);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, mag_filter);
  }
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
