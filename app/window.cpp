/*
 * Creates the main window, lays it out as a framed, exclusive full-screen or borderless window,
 * and opens the Help menu's links. SwitchScreenMode drives a change of mode: it fills
 * g_PresentParameters, lets RestoreWindowRect lay out the window from them, resets the device, and
 * then settles the place through FitWindowToMonitor and ApplyScreenMode. The framed window's place
 * travels through the registry value "WindowRect", which SaveWindowRect writes and the layout
 * functions read back. CreateMainWindow has to run first, because the layout functions work on the
 * g_MainWindow and g_MonitorRect it sets.
 */
#include "app/window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/dialog_mode.h"
#include "app/frame.h"
#include "app/cursor.h"
#include "app/main_menu.h"
#include "app/window_proc.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "core/devices.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"
#include "platform/input/di_application.h"
#include "settings/preferences.h"

HMENU g_MainMenu = nullptr;
int g_BorderlessFullScreen = 0;
RECT g_MonitorRect{0, 0, 0, 0};
int g_ScreenWidth = kLogicalWidth;
int g_ScreenHeight = kLogicalHeight;
int g_SavedScreenWidth = kLogicalWidth;
int g_SavedScreenHeight = kLogicalHeight;
bool g_WindowReady = false;

namespace {

constexpr UINT kReacquireInputMessage = WM_USER + 20;

std::string window_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// Accepts the stored value only when it is exactly four 32-bit numbers, 16 bytes. Otherwise r
// stays untouched and the callers centre the window instead.
bool read_window_rect(RECT& r) {
  std::int32_t v[4] = {};
  DWORD size = 0;
  if (!RegReadDword("main", "WindowRect", v, sizeof v, &size) || size != sizeof v) return false;
  r = RECT{v[0], v[1], v[2], v[3]};
  return true;
}

// A null monitor or a failed query falls back to the primary screen's size with its origin at 0,0.
RECT monitor_rect(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoA(monitor, &info)) return info.rcMonitor;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// When g_MonitorRect no longer touches any monitor, for example after one was unplugged, this
// gives the primary monitor.
RECT adapter_monitor_rect() { return monitor_rect(MonitorFromRect(&g_MonitorRect, MONITOR_DEFAULTTOPRIMARY)); }

bool device_exists() { return g_D3DApplication && g_D3DApplication->device; }
// Looks at the application's own parameters rather than g_PresentParameters, which
// SwitchScreenMode changes before the device is reset.
bool device_full_screen() { return device_exists() && !g_D3DApplication->presentParameters.Windowed; }

}  // namespace

bool IsExclusiveFullScreen() { return !g_Windowed && !g_BorderlessFullScreen; }

bool AdjustWindowRectForDpi(RECT* rect, DWORD style, bool has_menu, DWORD ex_style, UINT) {
  // The window manager draws the frame; only the menu strip adds to the
  // client area, whatever the monitor's DPI.
  return AdjustWindowRectEx(rect, style, has_menu ? TRUE : FALSE, ex_style) != FALSE;
}

bool AdjustMainWindowRectForDpi(RECT* rect, DWORD style, bool has_menu, DWORD ex_style) {
  const DpiXY dpi = GetMonitorDpi(MonitorFromWindow(g_MainWindow, MONITOR_DEFAULTTONEAREST), g_MainWindow);
  return AdjustWindowRectForDpi(rect, style, has_menu, ex_style, static_cast<UINT>(dpi.y));
}

HWND CreateMainWindow() {
  const char* title = GetFileDescription();
  // A window with both this class and this title means that another instance is running; the null
  // result tells the caller not to start a second one.
  if (FindWindowA(kMainWindowClass, title)) return nullptr;
  // The menu is loaded here but not attached: RestoreWindowRect attaches it for the framed layout.
  // That is why the size below is worked out without a menu strip.
  if (!g_MainMenu) {
    g_MainMenu = LoadMainMenu();
    UpdateHelpMenu(g_MainMenu);
  }
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &MainWndProc;
  wc.lpszClassName = kMainWindowClass;
  if (!RegisterClassA(&wc)) {
    print_log("CreateMainWindow: RegisterClassA: %s", "the window class could not be registered");
    return nullptr;
  }
  RECT stored{};
  const bool has_stored = read_window_rect(stored);
  // Without a stored place the probe is an empty rectangle at the origin, where the primary
  // monitor begins.
  const RECT probe = has_stored ? stored : RECT{0, 0, 0, 0};
  const RECT monitor = monitor_rect(MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST));
  // Grows the client size by the frame. If the frame adds 6 across and 29 down, 1280 x 720 becomes
  // 1286 x 749. Just the corner of the stored rectangle is used, never its size.
  RECT outer{0, 0, g_ScreenWidth, g_ScreenHeight};
  AdjustWindowRectForDpi(&outer, kFramedStyle, false, kFramedExStyle, 96);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  if (has_stored) {
    x = stored.left;
    y = stored.top;
  }
  // Pulls the window back onto the monitor. On a monitor from 0 to 1920 with a width of 1286, a
  // stored x of 1900 becomes 634, so the right edge lands on 1920.
  x = std::min(std::max(x, static_cast<int>(monitor.left)), static_cast<int>(monitor.right) - width);
  y = std::min(std::max(y, static_cast<int>(monitor.top)), static_cast<int>(monitor.bottom) - height);
  HWND hwnd = CreateWindowExA(kFramedExStyle, kMainWindowClass, title, kFramedStyle, x, y, width, height, nullptr,
                              nullptr, nullptr, nullptr);
  // This rectangle later gives the borderless layout its size and chooses the monitor for full
  // screen.
  g_MonitorRect = g_PresentParameters.Windowed ? monitor : adapter_monitor_rect();
  if (!hwnd) {
    print_log("CreateMainWindow: %s", "the window could not be created");
    // Windows refuses to register a class name twice, so the class is removed to let a later call
    // succeed.
    UnregisterClassA(kMainWindowClass, nullptr);
    return nullptr;
  }
  ShowWindow(hwnd, SW_SHOW);
  // Set after ShowWindow, so messages handled during creation and the first show still find the
  // previous value of g_MainWindow.
  g_MainWindow = hwnd;
  return hwnd;
}

void SaveWindowRect() {
  if (!g_Windowed || !g_WindowReady || !g_MainWindow) return;
  // A minimised window reports a place far off the screen, which must not replace the remembered
  // one.
  if (IsIconic(g_MainWindow) || !IsWindowVisible(g_MainWindow)) return;
  RECT r{};
  if (!GetWindowRect(g_MainWindow, &r)) return;
  const std::int32_t v[4] = {r.left, r.top, r.right, r.bottom};
  RegWriteValue(HKEY_CURRENT_USER, "main", "WindowRect", REG_BINARY, v, sizeof v);
}

// Types 0 and 1 are told apart by g_PresentParameters.Windowed, so the caller sets that before the
// call. Type 2 also runs a windowed device but gets no frame, so g_Windowed becomes false for it.
void RestoreWindowRect(int type) {
  HWND w = g_MainWindow;
  const bool framed = type != 2 && g_PresentParameters.Windowed;
  g_Windowed = framed;
  const DWORD style = framed ? kFramedStyle : (WS_POPUP | WS_VISIBLE | WS_MAXIMIZE);
  const DWORD ex_style = framed ? kFramedExStyle : (WS_EX_APPWINDOW | WS_EX_TOPMOST);
  SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(style));
  SetWindowLongA(w, GWL_EXSTYLE, static_cast<LONG>(ex_style));
  SetMenu(w, framed ? g_MainMenu : nullptr);
  RECT r{};
  if (framed) {
    RECT outer{0, 0, g_ScreenWidth, g_ScreenHeight};
    AdjustMainWindowRectForDpi(&outer, style, true, ex_style);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    RECT stored{};
    if (read_window_rect(stored)) {
      x = stored.left;
      y = stored.top;
    }
    // Clamps to the primary screen. With a primary width of 1920 and a window width of 1286, a
    // stored x of 2500 on a second monitor becomes 634 here; FitWindowToMonitor later brings it
    // back to 2500.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
    r = RECT{x, y, x + width, y + height};
  } else if (type == 2) {
    r = g_MonitorRect;
  } else {
    const RECT m = adapter_monitor_rect();
    r = RECT{m.left, m.top, m.left + g_ScreenWidth, m.top + g_ScreenHeight};
  }
  // The first call changes only the topmost state; the second sets the rectangle. SWP_FRAMECHANGED
  // is needed there because a new window style takes full effect only once the frame is
  // recalculated.
  SetWindowPos(w, framed ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
  SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_FRAMECHANGED);
  ShowWindow(w, SW_SHOWNORMAL);
  SetForegroundWindow(w);
  ostrel::settings::preferences().LoadDisplaySettings();
  if (type == 2 && !framed)
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_FRAMECHANGED);
}

// Moves the framed window without resizing it, onto the monitor of the stored place. The stored
// rectangle, not the current one, decides the position.
void FitWindowToMonitor() {
  if (!g_Windowed || !g_MainWindow) return;
  RECT current{};
  GetWindowRect(g_MainWindow, &current);
  const int width = current.right - current.left, height = current.bottom - current.top;
  RECT stored{};
  const bool has_stored = read_window_rect(stored);
  const RECT probe = has_stored ? stored : RECT{0, 0, 0, 0};
  const RECT monitor = monitor_rect(MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST));
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  if (has_stored) {
    x = stored.left;
    y = stored.top;
  }
  // The left and top edges win when the window is larger than the monitor.
  x = std::max(std::min(x, static_cast<int>(monitor.right) - width), static_cast<int>(monitor.left));
  y = std::max(std::min(y, static_cast<int>(monitor.bottom) - height), static_cast<int>(monitor.top));
  SetWindowPos(g_MainWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void ApplyScreenMode() {
  if (!device_full_screen()) return;
  const RECT m = adapter_monitor_rect();
  RECT r{};
  GetWindowRect(g_MainWindow, &r);
  // The device is reset a second time only when the window was not yet at its monitor's corner.
  if (r.left != m.left || r.top != m.top) {
    SetWindowPos(g_MainWindow, nullptr, m.left, m.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    g_D3DApplication->Reset(&g_D3DApplication->presentParameters);
  }
  // Swaps the menu bar out or in and then puts it back, drawing it each time. The window ends with
  // the same menu it had before.
  HMENU attached = GetMenu(g_MainWindow);
  SetMenu(g_MainWindow, attached ? nullptr : g_MainMenu);
  DrawMenuBar(g_MainWindow);
  SetMenu(g_MainWindow, attached);
  DrawMenuBar(g_MainWindow);
}

// Returns true only once the device has been reset in the new mode.
bool SwitchScreenMode(int type) {
  // Borderless is granted only from exclusive full screen; from any other state the request
  // becomes the framed window.
  if (type == 2 && !device_full_screen()) type = 0;
  if (device_full_screen()) {
    if (GetMenu(g_MainWindow)) {
      SetCursorVisibleState(1, true);
      SetMenu(g_MainWindow, nullptr);
      DrawMenuBar(g_MainWindow);
      EnableDialogBox(false);
    }
    if (device_full_screen() && !(g_D3DApplication->deviceSupport & 2)) return false;
  }
  // A device reported as lost cannot be reset yet, so nothing is changed and a later call may try
  // again.
  if (device_exists() && g_D3DApplication->device->TestCooperativeLevel() == D3DERR_DEVICELOST) return false;
  if (g_DIApplication) g_DIApplication->SetAcquire(7, false);
  // Kept so that a failed reset can put the flag back.
  const BOOL windowed_before = g_PresentParameters.Windowed;
  g_PresentParameters.Windowed = type != 1 ? TRUE : FALSE;
  if (type == 2) {
    g_PresentParameters.BackBufferWidth = static_cast<UINT>(g_MonitorRect.right - g_MonitorRect.left);
    g_PresentParameters.BackBufferHeight = static_cast<UINT>(g_MonitorRect.bottom - g_MonitorRect.top);
  } else {
    g_PresentParameters.BackBufferWidth = static_cast<UINT>(g_ScreenWidth);
    g_PresentParameters.BackBufferHeight = static_cast<UINT>(g_ScreenHeight);
  }
  // Must follow the changes to g_PresentParameters, because the layout reads the Windowed flag
  // from there.
  RestoreWindowRect(type);
  const HRESULT hr = g_D3DApplication ? g_D3DApplication->Reset(&g_PresentParameters) : E_FAIL;
  if (FAILED(hr)) {
    g_PresentParameters.Windowed = windowed_before;
    // Leaves the wanted mode as a request: 1 for either full-screen type, -1 for the framed
    // window.
    g_ScreenModeRequest = type != 0 ? 1 : -1;
    print_log("SwitchScreenMode(%d): %s", type, HResultToText(hr));
    return false;
  }
  FitWindowToMonitor();
  ApplyScreenMode();
  EnableDialogBox(true);
  EnableDialogBox(false);
  InvalidateRect(nullptr, nullptr, FALSE);
  // Posted rather than sent, so input is taken back only after this switch has returned to the
  // message loop.
  if (g_DIApplication) PostMessageA(g_MainWindow, kReacquireInputMessage, 0, 0);
  return true;
}

// Borderless also counts as not windowed, so toggling from it leads to the framed window.
void ToggleScreenMode() { SwitchScreenMode(g_Windowed ? 1 : 0); }

void CloseImeForWindow(HWND window) { host::ui::close_ime(window); }

void UpdateHelpMenu(HMENU menu) {
  DeleteMenu(menu, ID_MANUAL, MF_BYCOMMAND);
  DeleteMenu(menu, ID_LINK_DOWNLOAD_SHOP, MF_BYCOMMAND);
  // The formats are converted to CP932 before the names go in, because the menu is changed through
  // the ANSI functions. The names themselves are inserted unconverted, and text beyond 255 bytes
  // is cut.
  const std::string go_to = window_text("%sへ移動%s");
  const std::string page_of = window_text("%sのページへ移動%s");
  char text[256];
  std::snprintf(text, sizeof text, go_to.c_str(), GetCompanyName(), "(&O)");
  ModifyMenuA(menu, ID_LINK_MAKER, MF_BYCOMMAND | MF_STRING, ID_LINK_MAKER, text);
  std::snprintf(text, sizeof text, page_of.c_str(), GetProductName(), "(&P)");
  ModifyMenuA(menu, ID_LINK_PRODUCT, MF_BYCOMMAND | MF_STRING, ID_LINK_PRODUCT, text);
  // This build has no append.
  DeleteMenu(menu, ID_LINK_APPEND, MF_BYCOMMAND);
}

const char* HelpLinkAddress(WORD command) {
  switch (command) {
    case ID_LINK_MAKER: return "https://www.vorleskworks.example/";
    case ID_LINK_PRODUCT: return "https://www.vorleskworks.example/solmarch/";
    case ID_LINK_APPEND: return "https://www.vorleskworks.example/solmarch/append/";
    case ID_LINK_DOWNLOAD_SHOP: return "https://dl.vorleskworks.example/";
    case ID_LINK_SHOP_1: return "https://harunire-do.example/";
    case ID_LINK_SHOP_2: return "https://todai-shobo.example/";
    case ID_LINK_SHOP_3: return "https://momiji-denki.example/";
    case ID_LINK_SHOP_4: return "https://hokuto-soft.example/";
    default: return "";
  }
}

// True means that the command was a link command, even if nothing was opened. The message's answer
// goes into result, which may be null.
bool OpenHelpLink(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  const WORD command = LOWORD(wparam);
  std::string address = HelpLinkAddress(command);
  if (command == ID_MANUAL) {
    // The manual is a file of the documents folder, opened as a file address.
    address = "file://" + host::text::cp932_to_utf8(DataPathA(g_PathTableA, 4, "manual.pdf"));
  } else if (address.empty()) {
    return false;
  }
  // Under a disguise the command is swallowed: nothing opens, and the default window procedure
  // supplies the answer.
  bool open = !g_Disguise;
  if (open && !g_Windowed) {
    const std::string text = window_text(
        "フルスクリーンモードが解除されますがよろしいですか？\n動作が不安定になることがありますのでセーブをお奨めします。");
    const std::string caption = window_text("警告！");
    // No is the default button, so a stray Enter keeps the full screen.
    if (MessageBoxA(window, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
      SwitchScreenMode(0);
    else
      open = false;
  }
  if (open) {
    ShellExecuteA(window, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (result) *result = 0;
  } else if (result) {
    *result = DefWindowProcA(window, message, wparam, lparam);
  }
  return true;
}

// Fires repeatedly until the game runs again: while g_Running is 0 it returns before KillTimer.
// The first call with the game running takes the input back and ends the timer.
void ReacquireInputTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_Running) return;
  if (g_DIApplication) {
    g_DIApplication->SetAcquire(7, true);
    // Follows the acquire, so that the buttons are read from a device that is held again.
    ostrel::core::poll_mouse_buttons();
  }
  KillTimer(nullptr, id);
}
