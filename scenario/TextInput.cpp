/*
 * Asks for a text through a modal dialog while the asking code keeps a shared record to read the
 * answer from. RequestTextInput makes the record current and posts a message that carries it;
 * ShowTextInputDialog opens the dialog, whose procedure fills the fields and, on OK, writes the
 * entered text and the result into the same record. The current request and the one the dialog
 * answers are held apart, so a newer request does not redirect an open dialog.
 */
#include "scenario/TextInput.h"

#include <vector>

#include "base/installed.h"
#include "base/main_window.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"

namespace Script {

namespace {

constexpr UINT kTextInputMessage = WM_USER + 23;
constexpr int kTextInputDialog = 118;
constexpr int kEdit = 1298;
constexpr int kPrompt = 1357;

// The request the open dialog answers.
std::shared_ptr<INPUTTEXTINFO>& DialogRequest() {
  static std::shared_ptr<INPUTTEXTINFO> request;
  return request;
}

void RegisterTextInputTemplate() {
  host::ui::dialog_template_t t;
  t.caption = "solmarch";
  t.width = 420;
  t.height = 160;
  host::ui::control_template_t prompt;
  prompt.id = kPrompt;
  host::ui::control_template_t edit;
  edit.id = kEdit;
  edit.kind = host::ui::control_kind_t::edit;
  host::ui::control_template_t ok;
  ok.id = IDOK;
  ok.kind = host::ui::control_kind_t::button;
  ok.text = "OK";
  ok.default_button = true;
  host::ui::control_template_t cancel;
  cancel.id = IDCANCEL;
  cancel.kind = host::ui::control_kind_t::button;
  // The dialog's text goes through the A calls, so the label is turned from UTF-8 into CP932.
  // Prompt and edit field stay empty here and are filled at WM_INITDIALOG.
  cancel.text = host::text::utf8_to_cp932("キャンセル");
  t.controls = {prompt, edit, ok, cancel};
  host::ui::register_dialog_template(kTextInputDialog, t);
}

}  // namespace

std::shared_ptr<INPUTTEXTINFO>& TextInputRequest() {
  static std::shared_ptr<INPUTTEXTINFO> request;
  // The static initialiser runs once, so the restore callback, which drops both requests, is
  // registered on the first call only.
  static const bool registered = (ostrel::on_restore([] {
                                    request.reset();
                                    DialogRequest().reset();
                                  }),
                                  true);
  (void)registered;
  return request;
}

std::shared_ptr<INPUTTEXTINFO> RequestTextInput(std::string first, std::string second) {
  auto request = std::make_shared<INPUTTEXTINFO>();
  request->first = std::move(first);
  request->second = std::move(second);
  std::shared_ptr<INPUTTEXTINFO>& current = TextInputRequest();
  // Only a request still in state 0 is marked; one that has moved on keeps its state. Its holder
  // sees the 4 through the shared record.
  if (current && current->state == 0) current->state = 4;
  current = request;
  // The message carries its own reference, so a later request cannot free
  // the record before the dialog has read it.
  PostMessagePayload(g_MainWindow, kTextInputMessage, 0, std::make_shared<std::shared_ptr<INPUTTEXTINFO>>(request));
  return request;
}

void ShowTextInputDialog(const std::shared_ptr<INPUTTEXTINFO>& request) {
  if (!host::ui::find_dialog_template(kTextInputDialog)) RegisterTextInputTemplate();
  // DialogBoxParamA returns only after the dialog has ended, so the address of this local copy
  // stays valid while WM_INITDIALOG reads it.
  std::shared_ptr<INPUTTEXTINFO> held = request;
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTextInputDialog), g_MainWindow, &TextInputDialogProc,
                  reinterpret_cast<LPARAM>(&held));
  DialogRequest().reset();
}

INT_PTR TextInputDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<INPUTTEXTINFO>& request = DialogRequest();
  switch (message) {
    case WM_INITDIALOG: {
      const auto* held = reinterpret_cast<const std::shared_ptr<INPUTTEXTINFO>*>(lparam);
      request = held ? *held : nullptr;
      if (!request) return 1;
      SetDlgItemTextA(dialog, kPrompt, request->first.c_str());
      SetDlgItemTextA(dialog, kEdit, request->second.c_str());
      if (request->max_length > 0 && request->max_length != 0x7FFFFFFF)
        SendDlgItemMessageA(dialog, kEdit, EM_LIMITTEXT, static_cast<WPARAM>(request->max_length), 0);
      // Cancel writes nothing to the record, so after it the result is still this 0 and second
      // still holds the initial text.
      request->result = 0;
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        if (!request) return 1;  // nothing to answer
        // Room for 4095 bytes and the terminator; a longer entry is cut there.
        std::vector<char> text(4096, '\0');
        GetDlgItemTextA(dialog, kEdit, text.data(), static_cast<int>(text.size()));
        request->second = text.data();
        request->result = 1;
        EndDialog(dialog, IDOK);
        return 1;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return 1;
      }
      return 0;
    default: return 0;
  }
}

}  // namespace Script
