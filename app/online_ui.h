// The dialog and message-box calls of the online services (update check,
// screenshot upload), filled at start-up with the window layer's dialogs
// (InstallOnlineDialogs) and by tests with recording doubles. An empty entry
// does nothing and answers the neutral value: a message box answers 0
// (neither Yes nor OK), a dialog -1, a control read gives the empty text and
// an unchecked box.
// TODO: call the window layer's dialog functions directly once they offer
// check boxes, focus and progress bars, and drop this table.
#pragma once

#include <functional>
#include <string>

#include "host/base/win_types.h"
#include "host/ui/ui.h"

// The Win32 values the online dialogs use that the window layer's dialogs
// do not offer yet (check boxes, edit limits and progress bars).
namespace online_ui {
constexpr UINT BST_CHECKED = 1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_SETSTEP = 0x0404;
}  // namespace online_ui

struct online_ui_hooks_t {
  std::function<int(HWND owner, const char* text, const char* caption, UINT type)> MessageBoxA;
  // Runs the dialog resource `id` modally with its procedure; the value given
  // to EndDialog.
  std::function<INT_PTR(HWND owner, int id, DLGPROC proc, LPARAM param)> DialogBoxParamA;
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

// Fills the table with the window layer's dialogs and registers the online
// dialogs' resources (125 upload, 130 update progress).
void InstallOnlineDialogs();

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
