/*
 * Builds the version dialog's template in code, registers it under its resource number and then
 * runs it modally. The dialog procedure fills in the caption and text at WM_INITDIALOG, joining
 * the program's description, its version and the login nickname. Literals are converted to code
 * page 932 because they go to the ANSI window calls.
 */
#include "app/about_dialog.h"

#include <cstdio>
#include <string>

#include "app/dialog_mode.h"
#include "base/sys_helpers.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"

namespace {
std::string about_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }
}  // namespace

void RegisterAboutDialogTemplate() {
  host::ui::dialog_template_t t;
  t.caption = about_text("バージョン情報");
  t.width = 486;
  t.height = 164;
  host::ui::control_template_t text;
  text.id = kAboutText;
  text.kind = host::ui::control_kind_t::text;
  host::ui::control_template_t ok;
  ok.id = IDOK;
  ok.kind = host::ui::control_kind_t::button;
  ok.text = "OK";
  ok.default_button = true;
  t.controls = {text, ok};
  host::ui::register_dialog_template(kAboutDialogResource, std::move(t));
}

INT_PTR AboutDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      char caption[512];
      std::snprintf(caption, sizeof caption, about_text("%sについて").c_str(), GetFileDescription());
      SetWindowTextA(hwnd, caption);
      std::string text = host::text::wide_to_cp932(GetVersionText());
      // Passing a name restarts the search at the first pair, so an earlier look-up does not
      // affect this one. Without a nickname the text is the version alone.
      if (const char* nickname = FindLoginParam("nickname")) {
        char line[512];
        std::snprintf(line, sizeof line, about_text("\r\n　'%s' でログインしています。").c_str(), nickname);
        text += line;
      }
      SetDlgItemTextA(hwnd, kAboutText, text.c_str());
      return 1;
    }
    case WM_COMMAND:
      // IDCANCEL closes the dialog too, although the template has no such button.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(hwnd, 0);
      return 1;
    case WM_CLOSE: EndDialog(hwnd, 0); return 1;
    default: return 0;
  }
}

void ShowAboutDialog(HWND owner) {
  RegisterAboutDialogTemplate();
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kAboutDialogResource), owner, &AboutDialogProc, 0);
}
