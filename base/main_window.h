// The main window's handle and whether it is a framed window. Start-up makes
// the window; every floor that posts to it or asks its mode reads these.
#pragma once

#include "host/base/win_types.h"

extern HWND g_MainWindow;
extern bool g_Windowed;
// The letterbox: the rectangle of the back buffer that shows the 1280 x 720
// logical screen (left, top, right, bottom), set once the device exists.
extern RECT g_LetterboxRect;
