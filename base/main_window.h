// The main window's handle and whether it is a framed window. Start-up makes
// the window; every floor that posts to it or asks its mode reads these.
#pragma once

#include "host/base/win_types.h"

extern HWND g_MainWindow;
extern bool g_Windowed;
