// Small services of the shell: the counted dialog mode around every modal
// dialog and message box, the account parameter look-up and the removal of
// a camp drawing callback.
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

// The logged-in account's parameters (name, value), filled by the login test.
extern std::vector<std::pair<std::string, std::string>> g_LoginParams;
// With a name: the value of the first pair of that name (ASCII case ignored);
// with null: the next pair of the same name. Null when there is none.
const char* FindLoginParam(const char* name);

