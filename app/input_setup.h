// Start-up and shut-down of the input object and the cursor, and the frame
// services they fill.
#pragma once

#include "host/base/win_types.h"

// The cursor settings and the cursor table; "CursorImage" is limited to the
// table (a table that did not load keeps it).
void LoadCursorSettings();
// The input object with the mouse, the keyboard and the stored pad (or the
// first one found), and the frame's input and cursor services.
void StartInput(HWND mainWindow);
// The cursor and the input object, released.
void StopInput();
// The main window's raw-input message.
LRESULT HandleRawInput(LPARAM lparam);
