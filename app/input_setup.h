// The shell's input and cursor set-up: the cursor table, the input object
// with its pad, and the scene cores' cursor requests.
#pragma once

#include "host/base/win_types.h"

// Loads the cursor table "mainCursor.dat" (waiting for the archives' index)
// and limits "CursorImage" to it from above; a table that did not load keeps
// the kind.
void LoadCursorTableAndLimitKind();
// Makes the input object with the wheel setting; releases it with the input layer.
void InitializeInput();
void UninitializeInput();
// Opens a pad by its identity (16 bytes of a device instance, or null) or a
// controller number (0xFFFFFFFF: none); true when a pad was opened.
bool OpenPadDevice(HWND window, const BYTE* identity, DWORD index);
