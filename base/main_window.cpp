#include "base/main_window.h"

HWND g_MainWindow = nullptr;
bool g_Windowed = true;
RECT g_LetterboxRect{0, 0, 1280, 720};
