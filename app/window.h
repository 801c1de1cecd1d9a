// The main window: its creation (one instance of the program only), its
// layout for the three screen modes, the framed window's remembered place,
// the screen-mode switch with its device reset, the input method and the
// Help menu's links.
#pragma once

#include "base/main_window.h"
#include "host/base/win_types.h"
#include "host/win/win_types.h"

constexpr const char* kMainWindowClass = "solmarch_21";
constexpr int kLogicalWidth = 1280;
constexpr int kLogicalHeight = 720;
// The framed window's style and extended style.
constexpr DWORD kFramedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFramedExStyle = WS_EX_APPWINDOW;

extern HMENU g_MainMenu;
extern int g_BorderlessFullScreen;
extern RECT g_MonitorRect;
// The game's configured back-buffer size (1280 x 720 by default) and the
// copy taken at start-up.
extern int g_ScreenWidth;
extern int g_ScreenHeight;
extern int g_SavedScreenWidth;
extern int g_SavedScreenHeight;
// Set once the device and the letterbox exist.
extern bool g_WindowReady;

HWND CreateMainWindow();
void SaveWindowRect();
bool AdjustWindowRectForDpi(RECT* rect, DWORD style, bool has_menu, DWORD ex_style, UINT dpi);
bool AdjustMainWindowRectForDpi(RECT* rect, DWORD style, bool has_menu, DWORD ex_style);
// 0 framed window, 1 exclusive full screen, 2 borderless window over the monitor.
void RestoreWindowRect(int type);
void FitWindowToMonitor();
void ApplyScreenMode();
bool SwitchScreenMode(int type);
bool IsExclusiveFullScreen();
void ToggleScreenMode();
void CloseImeForWindow(HWND window);
void UpdateHelpMenu(HMENU menu);
// Handles the Help menu's link commands; false for every other command.
bool OpenHelpLink(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
void ReacquireInputTimerProc(HWND, UINT, UINT_PTR id, DWORD);

// The address behind a link command ("" for others).
const char* HelpLinkAddress(WORD command);
