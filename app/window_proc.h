// The main window's procedure: activation and pausing, the full-screen menu,
// size changes, the menu and accelerator commands, the menu states and the
// program's own messages (WM_USER+10 to WM_USER+23) that other parts post to
// run something on the main thread at a safe moment.
#pragma once

#include <string>

#include "host/base/win_types.h"
#include "host/win/win_types.h"

// The program's own messages.
constexpr UINT WM_APP_QUIT = WM_USER + 10;
constexpr UINT WM_APP_SLEEP = WM_USER + 12;
constexpr UINT WM_APP_RESIZE = WM_USER + 16;
constexpr UINT WM_APP_MESSAGE_BOX = WM_USER + 17;
constexpr UINT WM_APP_ACTIVATE = WM_USER + 18;
constexpr UINT WM_APP_SCREEN_MODE_ERROR = WM_USER + 19;
constexpr UINT WM_APP_REACQUIRE_INPUT = WM_USER + 20;
constexpr UINT WM_APP_CLOSE_IME = WM_USER + 21;
constexpr UINT WM_APP_SETTINGS_CHANGED = WM_USER + 22;
constexpr UINT WM_APP_TEXT_INPUT = WM_USER + 23;
// The notification words of save and load commands posted by the scripts.
constexpr WORD kSaveLoadPositive = 0x7F00;
constexpr WORD kSaveLoadNegative = 0x7F01;

// Set while the program is closing.
extern bool g_Closing;
// Set when the window was activated by a mouse click (the click is swallowed).
extern int g_ClickActivate;
// Set once the device record exists and start-up made the window ready, and
// once the start script has run (from then on WM_PAINT repaints a frame).
extern bool g_RepaintReady;
// The program-wide destroyed flag (the quitting flag, QuittingFlag, is the
// main window's record in base/main_window.h).
extern bool g_WindowDestroyed;
// The battle text visibility ("BtlTextVisible").
extern int BtlTextVisible;
// The full-screen popup menu (built on first use).
extern HMENU g_FullScreenMenu;

// A message box shown later on the main thread (WM_USER+17).
struct message_box_request_t {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
  int quit_answer = 0;  // the answer that quits the program
};
void PostMessageBoxRequest(message_box_request_t request);

LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The menu states for the popup being opened (WM_INITMENUPOPUP).
void UpdateMenuStates(HMENU popup);
