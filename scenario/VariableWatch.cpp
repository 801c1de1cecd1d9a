/*
 * Shows script variables in a modeless window, with names and comments read from an index script.
 * Opening the window parses the index into a list of variables and builds one row of strings for
 * each; WM_USER reads the values again and rewrites the whole text. Variables and rows live in one
 * program-wide record, which is filled at WM_INITDIALOG and emptied at WM_DESTROY. The window
 * handle in the scenario state tells whether the window is open.
 */
#include "scenario/VariableWatch.h"

#include <cstdio>

#include "base/installed.h"
#include "base/main_window.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "script/ScriptSource.h"

namespace Script {

namespace {

constexpr int kWatchDialog = 111;
constexpr int kWatchList = 1202;

struct WatchWindow {
  std::vector<WatchedVariable> variables;
  std::vector<std::vector<std::string>> rows;
};

WatchWindow& Watch() {
  static WatchWindow w;
  static const bool registered = (ostrel::on_restore([] { w = WatchWindow{}; }), true);
  (void)registered;
  return w;
}

bool IndexNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IndexNameChar(char c) { return IndexNameStart(c) || (c >= '0' && c <= '9'); }
bool IndexBlank(char c) { return c == ' ' || c == '\t'; }

// Splits at CR, LF or CR LF and keeps empty lines: "a\r\n\r\nb" gives "a", "" and "b". A line end
// at the very end adds no further line. The views point into the text, which must outlive them.
std::vector<std::string_view> IndexLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The list as the window's text: one tab-separated line per row (the
// hidden row number left out).
std::string ListText() {
  std::string text = "Name\tDec\tHex\tComment\r\n";
  for (const std::vector<std::string>& row : Watch().rows) text += row[1] + "\t" + row[2] + "\t" + row[3] + "\t" + row[4] + "\r\n";
  return text;
}

// Relies on rows and variables having the same length, which WM_INITDIALOG sets up before the
// first call.
void RefreshRows() {
  WatchWindow& w = Watch();
  for (std::size_t i = 0; i < w.rows.size(); ++i) w.rows[i] = WatchRow(static_cast<int>(i), w.variables[i]);
}

void RegisterWatchTemplate() {
  host::ui::dialog_template_t t;
  t.caption = "Value List";
  t.width = 440;
  t.height = 320;
  host::ui::control_template_t list;
  list.id = kWatchList;
  list.kind = host::ui::control_kind_t::edit;
  list.read_only = true;
  list.multi_line = true;
  t.controls.push_back(list);
  host::ui::register_dialog_template(kWatchDialog, t);
}

}  // namespace

std::vector<WatchedVariable> ParseVariableIndex(std::string_view text) {
  static const std::string marker = host::text::utf8_to_cp932("グローバル変数インデックス");
  std::vector<WatchedVariable> out;
  const std::vector<std::string_view> lines = IndexLines(text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != marker) ++i;
  // Steps past the marker line. Without a marker, i is already at the end and the loop does not
  // run.
  for (++i; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t p = 0;
    while (p < line.size() && IndexBlank(line[p])) ++p;
    if (p >= line.size() || !IndexNameStart(line[p])) continue;  // comment lines and others
    const std::size_t name_start = p;
    while (p < line.size() && IndexNameChar(line[p])) ++p;
    WatchedVariable v;
    v.name = std::string(line.substr(name_start, p - name_start));
    // The whole name is compared, so a variable called "ending" does not stop the list.
    if (v.name == "end") break;
    // Whatever stands between the name and the first slash is ignored: "hp = 10 // hit points"
    // gives the name "hp" and the comment "hit points". Without a slash the comment stays empty.
    const std::size_t slash = line.find('/', p);
    if (slash != std::string_view::npos) {
      std::size_t c = slash;
      while (c < line.size() && (line[c] == '/' || IndexBlank(line[c]))) ++c;
      v.comment = std::string(line.substr(c));
    }
    out.push_back(std::move(v));
  }
  return out;
}

// The value is shown signed in decimal and as its 32-bit pattern in hex: 255 gives "255" and
// "000000ff", -1 gives "-1" and "ffffffff". The longest number, "-2147483648", fits the 16-byte
// buffers.
std::vector<std::string> WatchRow(int number, const WatchedVariable& variable) {
  const std::int32_t value = GetVar(variable.name.c_str());
  char n[16], dec[16], hex[16];
  std::snprintf(n, sizeof n, "%d", number);
  std::snprintf(dec, sizeof dec, "%d", value);
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(value));
  return {n, variable.name, dec, hex, variable.comment};
}

bool VariableWatchOpen() { return GetScenarioState().variableWatchDialog != nullptr; }

void OpenVariableWatch() {
  if (VariableWatchOpen()) return;
  if (!host::ui::find_dialog_template(kWatchDialog)) RegisterWatchTemplate();
  // WM_INITDIALOG runs inside this call, before the handle is stored. If creation fails, the
  // handle stays null and a later call tries again.
  GetScenarioState().variableWatchDialog =
      CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kWatchDialog), g_MainWindow, &VariableWatchProc, 0);
}

const std::vector<std::vector<std::string>>& VariableWatchRows() { return Watch().rows; }

INT_PTR VariableWatchProc(HWND window, UINT message, WPARAM, LPARAM) {
  WatchWindow& w = Watch();
  switch (message) {
    case WM_INITDIALOG: {
      std::string text;
      const std::string path = script_source::ScriptPathOr("_variable.esc");
      if (!script_source::ReadScript(path.c_str(), text)) text.clear();  // a missing index lists nothing
      w.variables = ParseVariableIndex(text);
      // The rows must be sized first, because RefreshRows walks the existing rows and adds none.
      w.rows.assign(w.variables.size(), {});
      RefreshRows();
      SetDlgItemTextA(window, kWatchList, ListText().c_str());
      if (g_MainWindow) SetFocus(g_MainWindow);
      // Shows the window without activating it, so the keyboard stays with the game.
      ShowWindow(window, SW_SHOWNA);
      return 1;
    }
    case WM_USER:
      RefreshRows();
      SetDlgItemTextA(window, kWatchList, ListText().c_str());
      return 1;
    case WM_CLOSE:
      // A modeless dialog is ended with DestroyWindow, not EndDialog. WM_DESTROY is handled inside
      // this call, so the rows are gone before the handle is cleared.
      DestroyWindow(window);
      GetScenarioState().variableWatchDialog = nullptr;
      return 1;
    case WM_DESTROY:
      w = WatchWindow{};
      return 1;
    default: return 0;
  }
}

}  // namespace Script
