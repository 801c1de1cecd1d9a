// Screenshots: the game area of the current render target (without the
// letterbox bars) saved as a picture file, by default in the "ss" folder of
// the write folder under a name made of the date and time.
#pragma once

#include <ctime>
#include <string>

#include "host/base/win_types.h"

// The picture format of screenshots ("CaptureFormat"): 0 BMP, 1 JPEG, 3 PNG,
// 4 DDS, 6 DIB. Formats without a writer here are written as PNG under the
// extension the format asks for.
extern DWORD g_CaptureFormat;

// Characters of the name buffer SaveScreenshot takes.
constexpr int kScreenshotNameSize = 32768;

// Saves the current render target. name: null, or a buffer of
// kScreenshotNameSize characters. A non-empty name is the file's program
// path (the format's extension is added when it has none); otherwise a name
// is made, the file is never written over an existing one, and an empty
// buffer receives the program path written. False when nothing was saved.
bool SaveScreenshot(wchar_t* name);

// Saves the game area of the current render target to a disk path, as PNG
// unless the path ends in ".bmp" or ".jpg"/".jpeg" (an existing file is
// replaced; missing folders are made). False, logged, when nothing was saved.
// For the command line's --screenshot after the last frame.
bool SaveScreenshotTo(const std::string& disk_path);

// The local time that generated names are made of (tests replace it).
extern std::tm (*g_ScreenshotClock)();

// The file extension of a capture format (".png" ...; "." for unknown ones).
const wchar_t* CaptureExtension(DWORD format);
