#include "base/main_window.h"

HWND g_MainWindow = nullptr;
bool g_Windowed = true;
