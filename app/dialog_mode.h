// Small services of the shell: the counted dialog mode around every modal
// dialog and message box, the scripts' text-input request, the account
// parameter look-up and the removal of a camp drawing callback.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/base/win_types.h"

// The dialog-box nesting count (0 outside every dialog).
extern int g_DialogBoxNesting;

// Enters (true) or leaves (false) the dialog mode; nested calls only count
// and log a warning. The device must exist.
HRESULT EnableDialogBox(bool enable);

struct INPUTTEXTINFO {
  std::string first;
  std::string second;
  std::int32_t max_length = 0x7FFFFFFF;
  std::int32_t state = 0;  // 0 new, 1 dialog open, 3 dialog closed, 4 abandoned
  std::uint8_t result = 0;
};
// The program's reference to the current text-input request.
extern std::shared_ptr<INPUTTEXTINFO> g_TextInputRequest;
// Makes a new request the current one (abandoning a previous one that was
// never shown), posts WM_USER+23 to the main window and returns the caller's
// reference.
std::shared_ptr<INPUTTEXTINFO> RequestTextInput(std::string first, std::string second);

// The logged-in account's parameters (name, value), filled by the login test.
extern std::vector<std::pair<std::string, std::string>> g_LoginParams;
// With a name: the value of the first pair of that name (ASCII case ignored);
// with null: the next pair of the same name. Null when there is none.
const char* FindLoginParam(const char* name);

// Kills the per-frame callback registered for the camp's top-level drawing
// node; false when there is none.
bool CancelToplevelDraw(void* node, void (*trampoline)(void*));

