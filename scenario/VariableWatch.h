// The variable watch window, "Value List": a debugging aid that lists the
// scripts' global variables named in the index "_variable.esc" with their
// current values and comments, refreshed every frame while it is open.
// Typing "checkvar" in a windowed game opens it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/base/win_types.h"

namespace Script {

struct WatchedVariable {
  std::string name;
  std::string comment;
};

// The variables of an index text: after the first line that reads
// "グローバル変数インデックス", each line that starts with a name (a letter or
// "_", then letters, digits, "_") lists that name, with the text after its
// "/" characters and blanks as the comment; lines that start with "/" are
// comments; the name "end" ends the index. A missing marker lists nothing.
// The comment is taken from the name's own line only.
std::vector<WatchedVariable> ParseVariableIndex(std::string_view text);

// One row of the window: "No.", "Name", "Dec", "Hex", "Comment".
std::vector<std::string> WatchRow(int number, const WatchedVariable& variable);

// Whether the window is open; opens it (modeless, owned by the main window).
bool VariableWatchOpen();
void OpenVariableWatch();
// The rows the window shows now.
const std::vector<std::vector<std::string>>& VariableWatchRows();

// The window's procedure (dialog 111): WM_INITDIALOG loads the index and
// lists it, WM_USER writes the values again, WM_CLOSE destroys the window,
// WM_DESTROY forgets the index.
INT_PTR VariableWatchProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace Script
