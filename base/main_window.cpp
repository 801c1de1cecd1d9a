#include "base/main_window.h"

#include "base/installed.h"

HWND g_MainWindow = nullptr;
bool g_Windowed = true;
bool QuittingFlag = false;
RECT g_LetterboxRect{0, 0, 1280, 720};

namespace {
// A test that ran the program to its end leaves the next one a program that
// is not quitting.
const bool quitting_restored = (ostrel::on_restore([] { QuittingFlag = false; }), true);
}  // namespace
