// The version dialog of the Help menu: the program's name and version and,
// when the player is logged in to the online service, the nickname.
#pragma once

#include "host/base/win_types.h"
#include "host/win/win_types.h"

constexpr int kAboutDialogResource = 110;
constexpr int kAboutText = 1200;

void RegisterAboutDialogTemplate();
INT_PTR AboutDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Shows the dialog modally over the main window.
void ShowAboutDialog(HWND owner);
