/*
 * Shows a notice at start-up when the stored SafetyQuit flag is set, and lets the player go on,
 * leave or write to support. ShowSafetyNoticeIfNeeded checks the flag, registers the template and
 * runs the dialog, whose result decides whether start-up continues. The support button calls
 * SendSupportMail, which puts the log on the clipboard and opens a prepared mail.
 */
#include "app/safety_notice.h"

#include <cstdio>
#include <string>

#include "app/settings.h"
#include "base/log_file.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "platform/net/url_encoding.h"

namespace {

constexpr const char* kSupportAddress = "support@vorleskworks.example";

std::string notice_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// A whole file of the path table's documents folder, or nothing.
bool load_document(const char* name, std::string& out) {
  std::wstring wide;
  if (!host::text::cp932_to_wide(DataPathA(g_PathTableA, 4, name), wide)) return false;
  DWORD size = 0;
  // The block is copied by its byte count, so it needs no terminator, and it must be released here
  // with LocalFree. On failure out is left unchanged.
  void* block = LoadFileW(wide.c_str(), &size, 0);
  if (!block) return false;
  out.assign(static_cast<const char*>(block), size);
  LocalFree(block);
  return true;
}

}  // namespace

void RegisterSafetyNoticeTemplate() {
  host::ui::dialog_template_t t;
  t.caption = notice_text("お知らせ");
  t.width = 640;
  t.height = 320;
  using host::ui::control_kind_t;
  host::ui::control_template_t edit;
  edit.id = kEmergencyTextControl;
  edit.kind = control_kind_t::edit;
  edit.read_only = true;
  edit.multi_line = true;
  t.controls.push_back(edit);
  // The lambda appends to t by reference, so the buttons must be added before t is moved into the
  // registration below.
  auto button = [&](int id, const char* text, bool is_default) {
    host::ui::control_template_t b;
    b.id = id;
    b.kind = control_kind_t::button;
    b.text = notice_text(text);
    b.default_button = is_default;
    t.controls.push_back(b);
  };
  button(1, "ゲームを起動する(&G)", true);
  // The program does not run on Windows here: the button says where it goes.
  button(2, "デスクトップに戻る(&X)", false);
  button(kManualButton, "マニュアルの表示(&M)", false);
  button(kSupportMailButton, "サポートにメールを送る(&S)", false);
  host::ui::register_dialog_template(kSafetyNoticeResource, std::move(t));
}

INT_PTR SafetyNoticeDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowTextA(hwnd, GetFileDescription());
      std::string text;
      // If the document cannot be loaded, the dialog still opens with an empty text field.
      if (load_document("emergency.txt", text)) SetDlgItemTextA(hwnd, kEmergencyTextControl, text.c_str());
      // WM_COMMAND has no case for this button, so it needs one there before it is shown.
      ShowWindow(GetDlgItem(hwnd, kManualButton), SW_HIDE);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          // Only this choice clears the flag. After IDCANCEL it stays set, and the notice comes
          // back at the next start.
          RegWriteDword("main", "SafetyQuit", 0);
          EndDialog(hwnd, IDOK);
          break;
        case IDCANCEL: EndDialog(hwnd, IDCANCEL); break;
        case kSupportMailButton: SendSupportMail(hwnd); break;
        default: break;
      }
      return 1;
    default: return 0;
  }
}

bool ShowSafetyNoticeIfNeeded(bool scripted) {
  if (RegReadDwordOr("main", "SafetyQuit") == 0) return true;
  if (scripted) {
    print_log("safety notice: the last run did not end cleanly; a scripted run skips the notice");
    return true;
  }
  // Applied before the dialog opens, so the pause setting is changed and stored whichever button
  // is pressed.
  if (RegReadDwordOr("main", "SafetyPause") != 0) {
    g_MainSettings.PauseInactive = 1;
    RegWriteDword("main", "PauseInactive", 1);
  }
  RegisterSafetyNoticeTemplate();
  // Any result other than IDCANCEL lets start-up go on, including the value returned when the
  // dialog cannot be created.
  return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kSafetyNoticeResource), nullptr, &SafetyNoticeDlgProc, 0) != IDCANCEL;
}

std::string PercentEncode(const std::string& utf8) { return PercentEncodeBytes(utf8, "-_.~", false); }

std::string SupportMailAddress() {
  // The file description is CP932 and the literal is UTF-8, so it is converted before they are
  // joined. Subject and body are encoded separately, which leaves the ? and & between the fields
  // as separators.
  const std::string subject = host::text::cp932_to_utf8(GetFileDescription()) + ":サポート依頼";
  const std::string body = "\r\nCtrlキーを押しながら、Vを押してください。\r\n前回動作時のレポートが貼り付けられます。\r\n";
  return std::string("mailto:") + kSupportAddress + "?subject=" + PercentEncode(subject) + "&body=" + PercentEncode(body);
}

void SendSupportMail(HWND hwnd) {
  // The log is UTF-8 on disk; the support text is the program's CP932.
  std::string clipboard;
  DWORD size = 0;
  // The support text is added only when the log could be read. Otherwise the clipboard text is
  // empty, and the mail is still opened.
  if (void* log = LoadFileW(GetLogFilePath().c_str(), &size, 0)) {
    clipboard.assign(static_cast<const char*>(log), size);
    LocalFree(log);
    std::string support;
    if (load_document("support.txt", support)) clipboard += host::text::cp932_to_utf8(support);
  }
  // The mail body asks the player to paste the report, so the clipboard is filled before the mail
  // program opens.
  host::ui::set_clipboard_text(clipboard);
  ShellExecuteA(hwnd, nullptr, SupportMailAddress().c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}
