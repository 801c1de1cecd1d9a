#include "app/online_ui.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "host/text/text.h"
#include "host/win/win.h"

online_ui_hooks_t& OnlineUi() {
  static online_ui_hooks_t hooks;
  return hooks;
}

namespace {

host::ui::control_template_t Control(int id, host::ui::control_kind_t kind, const char* utf8_text = "") {
  host::ui::control_template_t c;
  c.id = id;
  c.kind = kind;
  c.text = online_ui::Text(utf8_text);
  return c;
}

void RegisterOnlineDialogs() {
  using kind = host::ui::control_kind_t;
  host::ui::dialog_template_t upload;
  upload.caption = online_ui::Text("スクリーンショットの投稿");
  upload.width = 520;
  upload.height = 320;
  upload.controls = {Control(1303, kind::text), Control(1304, kind::text, "タイトル"), Control(1305, kind::edit),
                     // TODO: a check box once the window layer's dialogs have one;
                     // until then the spoiler flag stays off.
                     Control(1306, kind::text, "ネタバレ扱いにする（サムネイルに表示されません）"),
                     Control(IDOK, kind::button, "送信する"), Control(IDCANCEL, kind::button, "キャンセル")};
  upload.controls[4].default_button = true;
  host::ui::register_dialog_template(125, std::move(upload));

  host::ui::dialog_template_t progress;
  progress.caption = online_ui::Text("更新プログラムをダウンロードしています...");
  progress.width = 420;
  progress.height = 140;
  // The progress text carries the percentage; the bar has no control of its own yet.
  progress.controls = {Control(1301, kind::text), Control(IDCANCEL, kind::button, "キャンセル")};
  host::ui::register_dialog_template(130, std::move(progress));
}

}  // namespace

void InstallOnlineDialogs() {
  online_ui_hooks_t& ui = OnlineUi();
  ui.MessageBoxA = [](HWND owner, const char* text, const char* caption, UINT type) {
    return ::MessageBoxA(owner, text, caption, type);
  };
  ui.DialogBoxParamA = [](HWND owner, int id, DLGPROC proc, LPARAM param) {
    return ::DialogBoxParamA(nullptr, MAKEINTRESOURCEA(id), owner, proc, param);
  };
  ui.EndDialog = [](HWND dialog, INT_PTR result) { return ::EndDialog(dialog, result); };
  ui.SetWindowTextA = [](HWND hwnd, const char* text) { return ::SetWindowTextA(hwnd, text); };
  ui.SetDlgItemTextA = [](HWND dialog, int id, const char* text) { return ::SetDlgItemTextA(dialog, id, text); };
  ui.GetDlgItemTextA = [](HWND dialog, int id) {
    char text[4096] = {};
    const UINT length = ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return std::string(text, std::min<std::size_t>(length, sizeof text - 1));
  };
  ui.SendDlgItemMessageA = [](HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
    return ::SendDlgItemMessageA(dialog, id, message, wparam, lparam);
  };
  ui.EnableDlgItem = [](HWND dialog, int id, BOOL enable) { return ::EnableWindow(::GetDlgItem(dialog, id), enable); };
  RegisterOnlineDialogs();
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
