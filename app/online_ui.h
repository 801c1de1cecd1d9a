// The dialog and message-box calls of the online services (update check,
// screenshot upload). The in-window dialogs are another part of the program;
// until start-up fills these entries, an empty entry does nothing and answers
// the neutral value: a message box answers 0 (neither Yes nor OK), a dialog
// -1, a control read gives the empty text and an unchecked box.
// TODO: call the window layer's dialog functions directly once they offer
// check boxes and progress bars, and drop this table.
#pragma once

#include <functional>
#include <string>

#include "host/base/win_types.h"

// The Win32 values the online dialogs use, by their Windows names.
namespace online_ui {
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr UINT BST_CHECKED = 1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_SETSTEP = 0x0404;

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
}  // namespace online_ui

struct online_ui_hooks_t {
  std::function<int(HWND owner, const char* text, const char* caption, UINT type)> MessageBoxA;
  // Runs the dialog resource `id` modally with its procedure; the value given
  // to EndDialog.
  std::function<INT_PTR(HWND owner, int id, online_ui::DLGPROC proc, LPARAM param)> DialogBoxParamA;
  std::function<BOOL(HWND dialog, INT_PTR result)> EndDialog;
  std::function<BOOL(HWND hwnd, const char* text)> SetWindowTextA;
  std::function<BOOL(HWND dialog, int id, const char* text)> SetDlgItemTextA;
  std::function<std::string(HWND dialog, int id)> GetDlgItemTextA;
  std::function<LRESULT(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam)> SendDlgItemMessageA;
  // EnableWindow of a control, by id.
  std::function<BOOL(HWND dialog, int id, BOOL enable)> EnableDlgItem;
  std::function<UINT(HWND dialog, int id)> IsDlgButtonChecked;
  // SetFocus of a control, by id.
  std::function<void(HWND dialog, int id)> SetDlgItemFocus;
};

online_ui_hooks_t& OnlineUi();

// Calls through the table with the neutral answers of empty entries.
namespace online_ui {
int MessageBox(HWND owner, const std::string& text, const char* caption, UINT type);
INT_PTR DialogBoxParam(HWND owner, int id, DLGPROC proc, LPARAM param);
void EndDialog(HWND dialog, INT_PTR result);
void SetWindowText(HWND hwnd, const std::string& text);
void SetDlgItemText(HWND dialog, int id, const std::string& text);
std::string GetDlgItemText(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
void EnableDlgItem(HWND dialog, int id, bool enable);
bool IsDlgButtonChecked(HWND dialog, int id);
void SetDlgItemFocus(HWND dialog, int id);

// UTF-8 text of the source as the program's CP932.
std::string Text(const char* utf8);
// printf-style into a string of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace online_ui
