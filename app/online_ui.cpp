#include "app/online_ui.h"

#include <cstdarg>
#include <cstdio>

#include "host/text/text.h"

online_ui_hooks_t& OnlineUi() {
  static online_ui_hooks_t hooks;
  return hooks;
}

namespace online_ui {

int MessageBox(HWND owner, const std::string& text, const char* caption, UINT type) {
  auto& f = OnlineUi().MessageBoxA;
  return f ? f(owner, text.c_str(), caption, type) : 0;
}

INT_PTR DialogBoxParam(HWND owner, int id, DLGPROC proc, LPARAM param) {
  auto& f = OnlineUi().DialogBoxParamA;
  return f ? f(owner, id, proc, param) : -1;
}

void EndDialog(HWND dialog, INT_PTR result) {
  if (auto& f = OnlineUi().EndDialog) f(dialog, result);
}

void SetWindowText(HWND hwnd, const std::string& text) {
  if (auto& f = OnlineUi().SetWindowTextA) f(hwnd, text.c_str());
}

void SetDlgItemText(HWND dialog, int id, const std::string& text) {
  if (auto& f = OnlineUi().SetDlgItemTextA) f(dialog, id, text.c_str());
}

std::string GetDlgItemText(HWND dialog, int id) {
  auto& f = OnlineUi().GetDlgItemTextA;
  return f ? f(dialog, id) : std::string();
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& f = OnlineUi().SendDlgItemMessageA;
  return f ? f(dialog, id, message, wparam, lparam) : 0;
}

void EnableDlgItem(HWND dialog, int id, bool enable) {
  if (auto& f = OnlineUi().EnableDlgItem) f(dialog, id, enable ? 1 : 0);
}

bool IsDlgButtonChecked(HWND dialog, int id) {
  auto& f = OnlineUi().IsDlgButtonChecked;
  return f && f(dialog, id) == BST_CHECKED;
}

void SetDlgItemFocus(HWND dialog, int id) {
  if (auto& f = OnlineUi().SetDlgItemFocus) f(dialog, id);
}

std::string Text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
  va_end(again);
  return out;
}

}  // namespace online_ui
