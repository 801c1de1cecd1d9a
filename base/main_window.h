// The main window's handle and whether it is a framed window. Start-up makes
// the window; every floor that posts to it or asks its mode reads these.
// The quitting flag: set by the window procedure (and the release sequence)
// once the program begins to quit; what would start something new at that
// moment (a timer, a hand-over) reads it.
#pragma once

#include "host/base/win_types.h"

extern HWND g_MainWindow;
extern bool g_Windowed;
extern bool QuittingFlag;
// The letterbox: the rectangle of the back buffer that shows the 1280 x 720
// logical screen (left, top, right, bottom), set once the device exists.
extern RECT g_LetterboxRect;
