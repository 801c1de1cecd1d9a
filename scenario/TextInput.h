// The scripts' text-input request (`_input_text`) and its dialog (118): the
// script asks, the main window opens the dialog at its next message, and
// `_inputed_text` reads the answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/base/win_types.h"

struct INPUTTEXTINFO {
  std::string first;   // the prompt
  std::string second;  // the initial text, then the entered text
  std::int32_t max_length = 0x7FFFFFFF;
  std::int32_t state = 0;  // 0 new, 1 dialog open, 3 dialog closed, 4 abandoned
  std::uint8_t result = 0;  // entered
};

namespace Script {

// The program-wide current request.
std::shared_ptr<INPUTTEXTINFO>& TextInputRequest();

// Makes a new request the current one (abandoning a previous one that was
// never shown), posts WM_USER+23 to the main window and returns the caller's
// reference.
std::shared_ptr<INPUTTEXTINFO> RequestTextInput(std::string first, std::string second);

// Dialog 118 for the request, modal over the main window: the prompt, an
// edit field with the initial text, "OK" and "キャンセル".
void ShowTextInputDialog(const std::shared_ptr<INPUTTEXTINFO>& request);
// The dialog's procedure; WM_INITDIALOG takes a pointer to the request's
// shared pointer.
INT_PTR TextInputDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace Script
