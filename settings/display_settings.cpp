/*
 * Reads the display settings from the registry, picks a screen mode that the Direct3D 9 adapters
 * offer and shows both on a settings page. DisplayPageProc does the whole pass: it fills the bound
 * values and g_PresentParameters, then the page's controls if there is a page. DisplayPageCommand
 * writes a user's change to the registry and runs that pass again, so a change that isn't written
 * there is lost. The bound values, the aspect and the last mode list are shared by these
 * functions. A separate dialog tells the user that a switch between window and full screen failed.
 */
#include "settings/display_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/log_print.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/gpu/d3d9.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/shader_caps.h"
#include "settings/pages/page_kit.h"

namespace ostrel::settings {

namespace {

constexpr int kFullscreenBox = 1272, kFullcolorBox = 1273, kResolutionCombo = 1274, kResetResolution = 1275,
              kBestResolution = 1276, kStandardSettings = 1277, kVsyncBox = 1278, kShaderBox = 1279,
              kHWCursorBox = 1280, kMipMapBox = 1281, kDwmBox = 1282, kWheelBox = 1284, kMovieSkipBox = 1285,
              kEvrBox = 1286, kQualityCommand = 1316;

// Returns a reference to the pointer itself, so that UseDisplayValues can bind another store
// through it. It starts on a static store and is therefore never null.
display_values_t*& bound_display_values() {
  static display_values_t own;
  static display_values_t* bound = &own;
  return bound;
}

// The last fill of the resolution list, whose entries the combo's item data
// index.
struct page_state_t {
  std::vector<display_mode_t> modes;
  bool empty = false;
};
page_state_t& page_state() {
  static page_state_t s;
  return s;
}

// The page is filled through the ANSI message calls, so its UTF-8 literals have to become code
// page 932 first.
std::string page_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// The value passes through an unsigned DWORD and back, so a negative setting survives. Callers
// have to expect negative values, as ChooseDisplayMode does for the adapter.
int read_int(const char* name, std::int32_t fallback) {
  return static_cast<int>(RegReadMainDword(name, static_cast<DWORD>(fallback)));
}

bool is_depth_format(std::int32_t f) {
  return f == D3DFMT_D15S1 || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D24X4S4 || f == D3DFMT_D16;
}

display_mode_t desktop_mode(IDirect3D9* d3d, UINT adapter) {
  D3DDISPLAYMODE m{};
  // Without Direct3D, or when the query fails, the system's primary screen size stands in, at 60
  // Hz, 32 bits and adapter 0, whichever adapter was asked for.
  if (!d3d || FAILED(d3d->GetAdapterDisplayMode(adapter, &m)))
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 60, D3DFMT_X8R8G8B8, 0};
  return {static_cast<std::int32_t>(m.Width), static_cast<std::int32_t>(m.Height),
          static_cast<std::int32_t>(m.RefreshRate), static_cast<std::int32_t>(m.Format),
          static_cast<std::int32_t>(adapter)};
}

D3DCAPS9 device_caps(IDirect3D9* d3d) {
  // Starts zeroed, so with no Direct3D the caps offer nothing and DisplayPageProc turns the
  // hardware cursor and the shaders off.
  D3DCAPS9 caps{};
  if (d3d) d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  return caps;
}

void set_check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
using page_kit::checked;
using page_kit::enable;

IDirect3D9* direct3d() { return g_D3DApplication ? g_D3DApplication->direct3d : nullptr; }

// Sets the bound values and the registry together. The registry part is what lasts, since
// DisplayPageProc reads the size, rate and adapter from there again. The mode's format is not
// stored.
void write_resolution(const display_mode_t& m) {
  display_values_t& v = DisplayValues();
  v.ScreenWidth = m.width;
  v.ScreenHeight = m.height;
  v.RefreshRate = m.refresh;
  v.DisplayAdapter = m.adapter;
  RegWriteDword("main", "ScreenWidth", static_cast<DWORD>(m.width));
  RegWriteDword("main", "ScreenHeight", static_cast<DWORD>(m.height));
  RegWriteDword("main", "RefreshRate", static_cast<DWORD>(m.refresh));
  RegWriteDword("main", "DisplayAdapter", static_cast<DWORD>(m.adapter));
  DisplayAspect() = m.height ? static_cast<double>(m.width) / m.height : 16.0 / 9.0;
}

}  // namespace

display_values_t& DisplayValues() { return *bound_display_values(); }

// The caller keeps ownership and must keep the values alive while they are bound. Null binds a
// static store held here, so DisplayValues can always be dereferenced.
void UseDisplayValues(display_values_t* values) {
  static display_values_t own;
  bound_display_values() = values ? values : &own;
}

double& DisplayAspect() {
  static double aspect = 1280.0 / 720.0;
  return aspect;
}

// The caller must set pp.Windowed first, because the back buffer format depends on it. The format
// is settled before the depth format, which has to match it.
void LoadDisplaySettings(IDirect3D9* d3d, D3DPRESENT_PARAMETERS& pp) {
  display_values_t& v = DisplayValues();
  v.Fullcolor = read_int("Fullcolor", 1);
  v.DepthFormat = read_int("DepthFormat", 0);
  v.Vsync = read_int("Vsync", 1);
  const bool windowed = pp.Windowed != FALSE;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  if (windowed) {
    // A window takes the desktop's format, so the Fullcolor setting has no effect on it.
    format = static_cast<D3DFORMAT>(desktop_mode(d3d, 0).format);
  } else if (v.Fullcolor == 0) {
    // 16 bits where the device can show them; otherwise 32, said in the log.
    if (d3d && SUCCEEDED(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE))) {
      format = D3DFMT_R5G6B5;
    } else {
      print_log("LoadDisplaySettings: %s", "no 16-bit full-screen format; 32 bits are used");
    }
  }
  pp.BackBufferFormat = format;
  // Only a depth format is taken from the registry.
  D3DFORMAT depth = D3DFMT_UNKNOWN;
  // Asks whether the depth format works with the chosen back buffer format. Without Direct3D
  // nothing matches.
  auto matches = [&](D3DFORMAT f) {
    return d3d && SUCCEEDED(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, format, format, f));
  };
  if (is_depth_format(v.DepthFormat) && matches(static_cast<D3DFORMAT>(v.DepthFormat))) {
    depth = static_cast<D3DFORMAT>(v.DepthFormat);
  } else {
    // Tried in order of preference, each with a stencil part: 8 bits, then 4, then 1. A stored
    // format is tried before these and may have no stencil, such as D16.
    for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1}) {
      if (matches(f)) {
        depth = f;
        break;
      }
    }
  }
  // When nothing matched, the depth format already in pp is kept.
  if (depth != D3DFMT_UNKNOWN) pp.AutoDepthStencilFormat = depth;
  pp.PresentationInterval = v.Vsync == 0 ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;
}

std::vector<display_mode_t> EnumDisplayModes(IDirect3D9* d3d, bool windowed, std::int32_t format) {
  std::vector<display_mode_t> out;
  if (!d3d) return out;
  // A window is sized against the first adapter only; full screen lists the modes of every
  // adapter.
  const UINT adapters = windowed ? 1 : d3d->GetAdapterCount();
  for (UINT a = 0; a < adapters; ++a) {
    const display_mode_t desktop = desktop_mode(d3d, a);
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
      // Only these two formats are ever listed, so any other back buffer format gives an empty
      // list.
      if (static_cast<std::int32_t>(f) != format) continue;
      const UINT count = d3d->GetAdapterModeCount(a, f);
      for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE m{};
        if (d3d->EnumAdapterModes(a, f, i, &m) == D3DERR_INVALIDCALL) break;
        const auto w = static_cast<std::int32_t>(m.Width), h = static_cast<std::int32_t>(m.Height);
        if (w < 800 || h < 600 || m.Format != f) continue;
        if (windowed) {
          // A window must be smaller than the desktop in both directions: on 1920 x 1080, a 1280 x
          // 1080 mode is dropped too. Full screen below also keeps modes equal to the desktop.
          if (w >= desktop.width || h >= desktop.height) continue;
          // The refresh rate means nothing for a window, so each size is listed once. Full screen
          // keeps one entry for each rate.
          if (std::any_of(out.begin(), out.end(), [&](const display_mode_t& e) { return e.width == w && e.height == h; }))
            continue;
        } else if (w > desktop.width || h > desktop.height) {
          continue;
        }
        out.push_back({w, h, static_cast<std::int32_t>(m.RefreshRate), static_cast<std::int32_t>(f),
                       static_cast<std::int32_t>(a)});
      }
    }
  }
  return out;
}

// Orders modes from worst to best, so the last of a sorted list is the best one. Size, refresh
// rate and adapter only break ties.
bool CompareDisplayModes(const display_mode_t& a, const display_mode_t& b) {
  auto quality = [](const display_mode_t& m) {
    // Measures how large a 1280 x 720 picture fits into the mode, cut to a whole number so that
    // ties are exact. 1920 x 1080 gives 15000; 1280 x 1024 gives 10000, the same as 1280 x 720,
    // and then sorts after it by its larger area.
    return static_cast<std::int64_t>(std::min(m.width / 1280.0, m.height / 720.0) * 10000);
  };
  const std::int64_t qa = quality(a), qb = quality(b);
  if (qa != qb) return qa < qb;
  const std::int64_t sa = static_cast<std::int64_t>(a.width) * a.height;
  const std::int64_t sb = static_cast<std::int64_t>(b.width) * b.height;
  if (sa != sb) return sa < sb;
  if (a.refresh != b.refresh) return a.refresh < b.refresh;
  return a.adapter < b.adapter;
}

// Starts from the stored mode and changes it only where it can't be used. It also sorts the
// caller's list and may add a window size to it, so the list must be kept only after this call.
display_choice_t ChooseDisplayMode(bool windowed, std::vector<display_mode_t>& modes, const display_mode_t& desktop,
                                   int adapter_count, const display_values_t& stored) {
  display_choice_t c;
  display_mode_t& m = c.mode;
  m = {stored.ScreenWidth, stored.ScreenHeight, stored.RefreshRate, desktop.format, stored.DisplayAdapter};
  // An adapter that isn't there becomes the first one. Its stored rate is cleared with it, so the
  // next step puts in the desktop's rate.
  if (m.adapter < 0 || m.adapter >= std::max(adapter_count, 1)) {
    m.adapter = 0;
    m.refresh = 0;
  }
  if (windowed || m.refresh == 0) m.refresh = desktop.refresh;
  std::stable_sort(modes.begin(), modes.end(), &CompareDisplayModes);
  auto listed = [&](int w, int h) {
    return std::any_of(modes.begin(), modes.end(), [&](const display_mode_t& e) { return e.width == w && e.height == h; });
  };
  // A window always gets a standard size. A 1280 x 720 desktop lists no such window, so the size
  // is added here; a 1024 x 768 desktop gets 800 x 600 instead, and a stored 1280 x 720 is lowered
  // to it.
  if (windowed && !listed(1280, 720)) {
    if (desktop.width >= 1280 && desktop.height >= 720) {
      modes.push_back({1280, 720, desktop.refresh, desktop.format, 0});
    } else {
      modes.push_back({800, 600, desktop.refresh, desktop.format, 0});
      if (m.width >= 1280 || m.height >= 720) {
        m.width = 800;
        m.height = 600;
      }
    }
    // The added size went to the end, and the search below relies on the order.
    std::stable_sort(modes.begin(), modes.end(), &CompareDisplayModes);
  }
  auto exact = [&](const display_mode_t& e) {
    return e.width == m.width && e.height == m.height && (windowed || (e.refresh == m.refresh && e.adapter == m.adapter));
  };
  if (!std::any_of(modes.begin(), modes.end(), exact)) {
    const display_mode_t* best = nullptr;
    // Keeps the last mode that fits, which is the best because the list is sorted. A stored window
    // of 1600 x 900 with 1280 x 720 and 1920 x 1080 listed becomes 1280 x 720.
    for (const display_mode_t& e : modes)
      if (e.width <= m.width && e.height <= m.height && (windowed || e.adapter == m.adapter)) best = &e;
    if (best) {
      m.width = best->width;
      m.height = best->height;
      if (!windowed) m.refresh = best->refresh;
    } else {
      // Nothing listed is small enough, so the desktop's size is used, though it need not be in
      // the list.
      m.width = desktop.width;
      m.height = desktop.height;
    }
  }
  c.aspect = m.width == 800 && m.height == 600 ? 4.0 / 3.0 : m.height ? static_cast<double>(m.width) / m.height : 16.0 / 9.0;
  return c;
}

std::string DisplayModeText(const display_mode_t& m, bool windowed, bool several_adapters,
                            const std::vector<display_mode_t>& full_screen_sizes) {
  char text[128];
  if (windowed) {
    std::snprintf(text, sizeof text, "%4d x %4d", m.width, m.height);
  } else if (several_adapters) {
    std::snprintf(text, sizeof text, "#%d  %4d x %4d %dHz", m.adapter + 1, m.width, m.height, m.refresh);
  } else {
    std::snprintf(text, sizeof text, "%4d x %4d %dHz", m.width, m.height, m.refresh);
  }
  std::string out = text;
  // Only window sizes get this note, when no full-screen mode has the same size. The caller
  // therefore has to pass the full-screen list as well.
  if (windowed && std::none_of(full_screen_sizes.begin(), full_screen_sizes.end(), [&](const display_mode_t& e) {
        return e.width == m.width && e.height == m.height;
      }))
    out += page_text("（フルスクリーン不可）");
  // The margin of 0.01 lets near matches pass: 1366 x 768 is about 1.779 against 1.778 and gets no
  // note, while 1920 x 1200 at 1.6 is marked as taller.
  const double aspect = m.height ? static_cast<double>(m.width) / m.height : 0;
  if (aspect > 16.0 / 9.0 + 0.01) {
    out += page_text("（標準より横に長い）");
  } else if (aspect < 16.0 / 9.0 - 0.01) {
    out += page_text("（標準より縦に長い）");
  }
  return out;
}

// Also works with a null page, and then only loads the values and the present parameters.
void DisplayPageProc(HWND page) {
  IDirect3D9* d3d = direct3d();
  display_values_t& v = DisplayValues();
  const D3DCAPS9 caps = device_caps(d3d);
  const bool hw_cursor = (caps.CursorCaps & D3DCURSORCAPS_COLOR) != 0;
  // 0xFFFF0200 is how Direct3D 9 writes pixel shader version 2.0.
  const bool ps20 = caps.PixelShaderVersion >= 0xFFFF0200u;
  v.DevType = read_int("DevType", 1);
  v.Fullscreen = read_int("Fullscreen", 0);
  const bool windowed = v.Fullscreen == 0;
  // Must come before LoadDisplaySettings, which reads the window mode from these parameters.
  g_PresentParameters.Windowed = windowed ? TRUE : FALSE;
  v.Vsync = read_int("Vsync", 1);
  v.HWCursor = hw_cursor ? read_int("HWCursor", 1) : 0;
  v.ShaderEnable = ps20 ? read_int("ShaderEnable", 1) : 0;
  g_ShaderEnable = v.ShaderEnable;
  v.WheelEnable = read_int("WheelEnable", 1);
  v.MipMap = read_int("MipMap", 1);
  v.DwmComposition = read_int("DwmComposition", 1);
  v.MovieSkip = read_int("MovieSkip", 0);
  v.EvrMode2 = read_int("EvrMode2", 0);
  LoadDisplaySettings(d3d, g_PresentParameters);

  if (page) {
    set_check(page, kFullscreenBox, !windowed);
    enable(page, kFullscreenBox, d3d != nullptr);
    // Shows the format really chosen and not the stored setting, so the box is checked when 16
    // bits were asked for but refused.
    set_check(page, kFullcolorBox, g_PresentParameters.BackBufferFormat != D3DFMT_R5G6B5);
    enable(page, kFullcolorBox, !windowed);
    set_check(page, kVsyncBox, v.Vsync != 0);
    set_check(page, kHWCursorBox, v.HWCursor != 0);
    enable(page, kHWCursorBox, hw_cursor);
    set_check(page, kShaderBox, v.ShaderEnable != 0);
    enable(page, kShaderBox, ps20);
    set_check(page, kWheelBox, v.WheelEnable != 0);
    set_check(page, kMipMapBox, v.MipMap != 0);
    // No desktop composition here: its box stays hidden, as do the movie boxes.
    for (int id : {kDwmBox, kMovieSkipBox, kEvrBox}) ShowWindow(GetDlgItem(page, id), SW_HIDE);
  }

  v.RefreshRate = read_int("RefreshRate", 0);
  v.DisplayAdapter = read_int("DisplayAdapter", 0);
  v.ScreenWidth = read_int("ScreenWidth", 1280);
  v.ScreenHeight = read_int("ScreenHeight", 720);
  const display_mode_t desktop = desktop_mode(d3d, 0);
  const auto format = static_cast<std::int32_t>(g_PresentParameters.BackBufferFormat);
  std::vector<display_mode_t> modes = EnumDisplayModes(d3d, windowed, format);
  // The window list leaves out sizes that reach the desktop's, so the notes on full screen need a
  // list of their own.
  std::vector<display_mode_t> full = windowed ? EnumDisplayModes(d3d, false, format) : modes;
  const display_choice_t choice =
      ChooseDisplayMode(windowed, modes, desktop, d3d ? static_cast<int>(d3d->GetAdapterCount()) : 1, v);
  v.ScreenWidth = choice.mode.width;
  v.ScreenHeight = choice.mode.height;
  v.RefreshRate = choice.mode.refresh;
  v.DisplayAdapter = choice.mode.adapter;
  DisplayAspect() = choice.aspect;
  g_PresentParameters.BackBufferWidth = static_cast<UINT>(v.ScreenWidth);
  g_PresentParameters.BackBufferHeight = static_cast<UINT>(v.ScreenHeight);
  // Direct3D 9 requires a rate of 0 for a window.
  g_PresentParameters.FullScreen_RefreshRateInHz = windowed ? 0 : static_cast<UINT>(v.RefreshRate);
  // Stored after ChooseDisplayMode has sorted and extended the list, since the combo's item data
  // below are indices into exactly this order.
  page_state().modes = modes;
  page_state().empty = modes.empty();

  if (!page) return;
  HWND combo = GetDlgItem(page, kResolutionCombo);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  if (modes.empty()) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(page_text("対応している解像度がありません。").c_str()));
    // The index -1 makes DisplayPageCommand ignore a selection of this message line.
    SendMessageA(combo, CB_SETITEMDATA, 0, -1);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    return;
  }
  const bool several = std::any_of(modes.begin(), modes.end(), [](const display_mode_t& e) { return e.adapter != 0; });
  for (size_t i = 0; i < modes.size(); ++i) {
    const display_mode_t& e = modes[i];
    const std::string text = DisplayModeText(e, windowed, several, full);
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The item data hold the list index, and the position comes from the combo's own answer, so
    // the two may differ without harm.
    SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    if (e.width == v.ScreenWidth && e.height == v.ScreenHeight &&
        (windowed || (e.refresh == v.RefreshRate && e.adapter == v.DisplayAdapter)))
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

// Speaks of the last run of DisplayPageProc. A window's list always gets a size added when it is
// empty, so this can be true only after a full-screen run.
bool FullScreenModesEmpty() { return page_state().empty; }

// Returns true for every id it knows, even when nothing changed. A change is written first and
// then read back by DisplayPageProc, which also refills the controls.
bool DisplayPageCommand(HWND page, int id, int code) {
  display_values_t& v = DisplayValues();
  IDirect3D9* d3d = direct3d();
  switch (id) {
    case kResolutionCombo: {
      // Other notifications of the combo end here, so that opening the list, for example, doesn't
      // refill it.
      if (code != static_cast<int>(CBN_SELCHANGE)) return true;
      const LRESULT sel = SendDlgItemMessageA(page, kResolutionCombo, CB_GETCURSEL, 0, 0);
      const LRESULT index = SendDlgItemMessageA(page, kResolutionCombo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
      const auto& modes = page_state().modes;
      if (sel < 0 || index < 0 || static_cast<size_t>(index) >= modes.size()) return true;
      write_resolution(modes[static_cast<size_t>(index)]);
      break;
    }
    case kBestResolution: {
      // One adapter here: its best mode, else its desktop mode.
      std::vector<display_mode_t> best = EnumDisplayModes(d3d, false, D3DFMT_X8R8G8B8);
      std::stable_sort(best.begin(), best.end(), &CompareDisplayModes);
      // The list is sorted from worst to best, so back() is the best mode.
      const display_mode_t m = best.empty() ? desktop_mode(d3d, 0) : best.back();
      write_resolution(m);
      v.Fullscreen = 1;
      RegWriteDword("main", "Fullscreen", 1);
      if (m.format == D3DFMT_X8R8G8B8) RegWriteDword("main", "Fullcolor", 1);
      break;
    }
    case kStandardSettings: {
      RegWriteDwordIfChanged("main", "Fullscreen", 0, 0);
      // A refresh rate of 0 makes ChooseDisplayMode use the desktop's rate on the reload.
      write_resolution({1280, 720, 0, 0, 0});
      const display_mode_t desktop = desktop_mode(d3d, 0);
      RegWriteDword("main", "Fullcolor", desktop.format == D3DFMT_R5G6B5 ? 0 : 1);
      break;
    }
    case kResetResolution: write_resolution({1280, 720, 0, 0, 0}); break;
    case kFullscreenBox:
    case kFullcolorBox:
    case kVsyncBox:
    case kShaderBox:
    case kHWCursorBox:
    case kMipMapBox:
    case kDwmBox:
    case kWheelBox:
    case kMovieSkipBox:
    case kEvrBox: {
      // One click stores the boxes together, because the reload sets them again from the registry
      // and the handler doesn't look at which one was clicked.
      RegWriteDwordIfChanged("main", "Vsync", checked(page, kVsyncBox), 1);
      RegWriteDwordIfChanged("main", "HWCursor", checked(page, kHWCursorBox), 1);
      RegWriteDwordIfChanged("main", "ShaderEnable", checked(page, kShaderBox), 1);
      RegWriteDwordIfChanged("main", "WheelEnable", checked(page, kWheelBox), 1);
      RegWriteDwordIfChanged("main", "MipMap", checked(page, kMipMapBox), 1);
      RegWriteDwordIfChanged("main", "MovieSkip", checked(page, kMovieSkipBox), 0);
      RegWriteDwordIfChanged("main", "EvrMode2", checked(page, kEvrBox), 0);
      RegWriteDword("main", "Fullcolor", checked(page, kFullcolorBox));
      const bool full = checked(page, kFullscreenBox);
      RegWriteDword("main", "Fullscreen", full ? 1 : 0);
      if (!full) {
        const display_mode_t desktop = desktop_mode(d3d, 0);
        // Leaving full screen with a size that reaches the desktop's in either direction goes back
        // to 1280 x 720. If even that is too large, ChooseDisplayMode lowers it on the reload.
        if (v.ScreenWidth >= desktop.width || v.ScreenHeight >= desktop.height) write_resolution({1280, 720, 0, 0, 0});
      }
      break;
    }
    case kQualityCommand:
      if (code != static_cast<int>(CBN_SELCHANGE)) return true;
      // A stored DepthFormat of 0 is no depth format, so LoadDisplaySettings goes on to its own
      // list of choices.
      for (const char* name : {"DrawMode", "DepthFormat", "FieldReduce", "CharReduce"}) RegWriteDword("main", name, 0);
      break;
    default: return false;
  }
  DisplayPageProc(page);
  return true;
}

// ---- Dialog 112 ------------------------------------------------------------------------------

void RegisterDisplayErrorDialog() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.caption = page_text("エラー");
  t.width = 420;
  t.height = 200;
  auto add = [&](int id, control_kind_t kind, const char* utf8, bool is_default = false, bool visible = true) {
    host::ui::control_template_t c;
    c.id = id;
    c.kind = kind;
    c.text = page_text(utf8);
    c.default_button = is_default;
    c.visible = visible;
    t.controls.push_back(c);
  };
  // This text and the next are alternatives; DisplayErrorDialogProc hides one of them when the
  // dialog opens.
  add(1311, control_kind_t::text, "ウィンドウモードへの切り替えに失敗しました。");
  // The settings page uses 1272 for its full-screen box. The two don't clash, since control ids
  // only have to differ within one dialog.
  add(1272, control_kind_t::text, "フルスクリーンモードへの切り替えに失敗しました。");
  add(1310, control_kind_t::text, "未対応の解像度である可能性があります。");
  add(1312, control_kind_t::text, "「環境設定」で解像度を変更してから、もう一度お試しください。");
  add(1, control_kind_t::button, "解像度を切り替えずに、ゲームを再開", true);
  add(7, control_kind_t::button, "ゲームを終了");
  // The Esc key's button lies outside the visible area.
  add(2, control_kind_t::button, "解像度を切り替えずにゲームを再開", false, false);
  host::ui::register_dialog_template(112, std::move(t));
}

INT_PTR DisplayErrorDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // A nonzero parameter means that the switch to a window failed. The full-screen message is
      // then hidden, and so is the advice to change the resolution.
      if (lparam != 0) {
        for (int id : {1272, 1312}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      } else {
        ShowWindow(GetDlgItem(dialog, 1311), SW_HIDE);
      }
      SetWindowTextA(dialog, GetFileDescription());
      return 1;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // The button's id becomes the dialog's result: 1 and 2 both go on with the game, and 7 ends
      // it.
      if (id == 1 || id == 2 || id == 7) EndDialog(dialog, id);
      return 1;
    }
    default: return 0;
  }
}

int ShowDisplayErrorDialog(HWND owner, int window_mode_failed) {
  // The template is registered at the first use, and must be there before the dialog is opened by
  // its number.
  if (!host::ui::find_dialog_template(112)) RegisterDisplayErrorDialog();
  return static_cast<int>(
      DialogBoxParamA(nullptr, MAKEINTRESOURCEA(112), owner, &DisplayErrorDialogProc, window_mode_failed));
}

}  // namespace ostrel::settings
