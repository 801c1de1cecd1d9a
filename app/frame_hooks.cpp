/*
 * Builds one table of callables through which a frame can reach the clock, device, cursor, input,
 * menus, widgets and balloons. FrameHooks fills it with defaults on its first call and then hands
 * out the same mutable table, so an entry replaced by one caller is what later callers get. The
 * device entries look the device up when they run, not when the table is built, so the table may
 * be made before the device exists.
 */
#include "app/frame_hooks.h"

#include <chrono>
#include <thread>

#include "app/cursor.h"
#include "base/clock.h"
#include "platform/d3d/d3d_application.h"
#include "platform/input/di_application.h"
#include "ui/balloon.h"
#include "ui/list_menu.h"
#include "ui/menu2/widgets.h"

namespace {

IDirect3DDevice9* device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// The device parts are served by the device record, the cursor and the
// mouse-button flag by the cursor and the input object; the rest stays empty
// until the part that owns it installs its entry.
frame_hooks_t make_default_hooks() {
  frame_hooks_t h;
  h.get_time = [] { return GetTime(); };
  h.sleep = [](DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  h.has_device = [] { return device() != nullptr; };
  // Without a device this answers E_FAIL, which is a failure but not D3DERR_DEVICELOST, so a
  // caller comparing codes can tell the two apart.
  h.test_cooperative_level = [] { return device() ? device()->TestCooperativeLevel() : E_FAIL; };
  h.begin_scene = [] { return device() ? device()->BeginScene() : E_FAIL; };
  h.end_scene = [] { return device() ? device()->EndScene() : E_FAIL; };
  h.clear_black = [] {
    // Clears colour only; the depth buffer keeps its contents.
    if (device()) device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  };
  h.set_overlay_states = [] {
    IDirect3DDevice9* d = device();
    if (!d) return;
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // With depth testing and writing off, overlays stack purely in the order they are drawn.
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  };
  h.present = [] { return device() ? device()->Present(nullptr, nullptr, nullptr, nullptr) : E_FAIL; };
  h.reset_device = [] {
    if (g_D3DApplication) g_D3DApplication->Reset(&g_PresentParameters);
  };
  h.update_cursor = &CursorFrame;
  // With no input object the test stops early and reports no change.
  h.take_mouse_button_change = [] { return g_DIApplication && g_DIApplication->TakeMouseButtonChange(); };
  h.update_menus = &CMenu::Input;
  h.draw_menus = &CMenu::DrawAll;
  h.update_widgets = [](double dt) { menu2::CWidgets::GetInstance().Update(dt); };
  h.frame_widgets = [] {
    menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
    // Frame must come before EndFrame, so both sit in one entry.
    widgets.Frame();
    widgets.EndFrame();
  };
  h.reset_balloons = &CBalloon::ResetAll;
  h.draw_balloons = &CBalloon::DrawAll;
  return h;
}

}  // namespace

frame_hooks_t& FrameHooks() {
  static frame_hooks_t hooks = make_default_hooks();
  return hooks;
}
