/*
 * Collects the lines, voices, name and face of a message into an entry and keeps finished entries
 * in order. The running entry is current_; CloseEntry moves it to entries_ if it has something to
 * keep, then empties it and gives it the current window's font. Record enters a whole message at
 * once by setting the running entry aside, and passes its text through NormaliseBacklogLines,
 * which folds it to at most three lines. While the backlog is open, nothing is added.
 */
#include "scenario/backlog/Backlog.h"

#include <algorithm>
#include <cstring>

#include "base/data_regex.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_font.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/backlog/BacklogWindow.h"

namespace Script {

namespace {

constexpr const char* kContext = "backlog";
// Full-width space, space, tab, CR, LF.
const std::wstring& BlankSet() {
  static const std::wstring set = host::text::cp932_to_wide("\x81\x40 \t\r\n");
  return set;
}
bool IsBlank(wchar_t c) { return BlankSet().find(c) != std::wstring::npos; }

// The blank set inside a bracket expression.
std::wstring BlankClass() { return L"\\s" + BlankSet().substr(0, 1) + L" \\t\\r\\n"; }

const ostrel::data_regex_t& ColourTag() {
  // Takes braces around hex digits only: "{ff8000}" and "{}" match, "{name}" does not.
  static const ostrel::data_regex_t r(L"\\{[\\da-fA-F]*\\}", kContext);
  return r;
}
const ostrel::data_regex_t& LineBreak() {
  static const ostrel::data_regex_t r(L"[\\r\\n]", kContext);
  return r;
}
const ostrel::data_regex_t& CrLf() {
  static const ostrel::data_regex_t r(L"\\r\\n?", kContext);
  return r;
}
const ostrel::data_regex_t& LineText() {
  static const ostrel::data_regex_t r(L"[^\\n]+", kContext);
  return r;
}
const ostrel::data_regex_t& Markup() {
  static const ostrel::data_regex_t r(L"^&\\-?\\w|[*@+!]", kContext);
  return r;
}
const ostrel::data_regex_t& BlankLine() {
  static const ostrel::data_regex_t r(L"[" + BlankClass() + L"]+", kContext);
  return r;
}
const ostrel::data_regex_t& Trim() {
  static const ostrel::data_regex_t r(L"^[" + BlankClass() + L"]*(.+?)[" + BlankClass() + L"]*$", kContext);
  return r;
}

// The plain text of a line as the font would show it, in CP932.
std::string PlainText(const std::wstring& line) {
  const std::string bytes = host::text::wide_to_cp932(line);
  // One zero byte more than the source, so strlen finds an end even when the font's copy drops
  // nothing.
  std::string plain(bytes.size() + 1, '\0');
  D3DFont::CopyText(plain.data(), bytes.data(), bytes.data() + bytes.size(), 0);
  plain.resize(std::strlen(plain.c_str()));
  return plain;
}

bool IsBlankLine(const std::wstring& line) {
  const std::string plain = PlainText(line);
  return plain.empty() || BlankLine().match(host::text::cp932_to_wide(plain));
}

// A line's ends without blanks and bracket groups: a leading group stays in
// front (the last one when several lead), trailing ones go.
std::wstring NormaliseLine(const std::wstring& line) {
  // For example, "[a][b] text [c]" gives "[b]text": the first loop passes both leading groups and
  // keeps the last content, the second cuts "[c]" and the blank before it. An unclosed bracket
  // stops either loop and stays in the text.
  std::size_t b = 0, e = line.size();
  bool group = false;
  std::wstring content;
  while (b < e) {
    if (IsBlank(line[b])) {
      ++b;
      continue;
    }
    if (line[b] != L'[') break;
    const std::size_t close = line.find(L']', b + 1);
    if (close == std::wstring::npos || close >= e) break;
    content = line.substr(b + 1, close - b - 1);
    group = true;
    b = close + 1;
  }
  while (e > b) {
    if (IsBlank(line[e - 1])) {
      --e;
      continue;
    }
    // A lone "]" at b cannot close a group. Without this test, e - 2 would lie before b and wrap
    // around when b is 0.
    if (line[e - 1] != L']' || e - 1 == b) break;
    const std::size_t open = line.rfind(L'[', e - 2);
    if (open == std::wstring::npos || open < b) break;
    e = open;
  }
  const std::wstring rest = line.substr(b, e - b);
  if (group) return L"[" + content + L"]" + rest;
  const std::optional<std::wstring> trimmed = Trim().group(rest, 1);
  return trimmed ? *trimmed : rest;
}

std::wstring Join(const std::vector<std::wstring>& lines, std::size_t from, std::size_t to) {
  std::wstring out;
  for (std::size_t i = from; i < to; ++i) {
    // An empty bracket pair marks each seam, so "ab" and "cd" become "ab []cd".
    if (i > from) out += L" []";
    out += NormaliseLine(lines[i]);
  }
  return out;
}

// Whether a CP932 line holds a character outside the blank set.
bool HasVisible(const std::string& line) {
  for (std::size_t i = 0; i < line.size();) {
    // Goes by whole characters: taken byte by byte, the lead byte of the full-width space would
    // count as visible.
    const std::size_t n = host::text::char_length(line, i);
    const std::string_view c(line.data() + i, n);
    if (!(c == "\x81\x40" || c == " " || c == "\t" || c == "\r" || c == "\n")) return true;
    i += n;
  }
  return false;
}

void DumpEntry(const BacklogEntry& e) {
  print_log(" name  : %s", e.name.c_str());
  if (!e.face.empty()) print_log(" face  : %s", e.face.c_str());
  for (const std::string& v : e.voices) print_log(" voice : %s", v.c_str());
  for (std::size_t i = 0; i < e.lines.size(); ++i) print_log(i == 0 ? " msg   : %s" : "         %s", e.lines[i].c_str());
}

}  // namespace

std::vector<std::wstring> NormaliseBacklogLines(std::vector<std::wstring> lines) {
  for (std::wstring& line : lines) {
    // Repeats until a pass removes nothing, because one removal can expose another code at the
    // line start: "*&1text" becomes "&1text", then "text".
    for (;;) {
      std::wstring shorter = Markup().replace_all(line, L"");
      if (shorter.size() >= line.size()) break;
      line = std::move(shorter);
    }
  }
  // Blank lines go only when there are more than three lines, so a short message keeps its
  // spacing.
  if (lines.size() > 3) lines.erase(std::remove_if(lines.begin(), lines.end(), IsBlankLine), lines.end());
  if (lines.size() <= 3) return lines;

  std::vector<std::size_t> lengths;
  for (const std::wstring& line : lines) lengths.push_back(PlainText(line).size());
  const std::size_t longest = *std::max_element(lengths.begin(), lengths.end());
  const std::size_t first = static_cast<std::size_t>(std::find(lengths.begin(), lengths.end(), longest) - lengths.begin());
  const std::size_t last =
      lengths.size() - 1 - static_cast<std::size_t>(std::find(lengths.rbegin(), lengths.rend(), longest) - lengths.rbegin());
  std::vector<std::wstring> folded;
  // The longest line stays on its own and its neighbours are joined around it. Lengths 5, 9, 4, 6
  // give three lines: the first, the second, and the last two joined. With 5, 9, 4, 9 the longest
  // is also last, so the first three are joined and two lines result.
  if (first == 0) {
    folded = {lines[0], Join(lines, 1, lines.size())};
  } else if (last == lines.size() - 1) {
    folded = {Join(lines, 0, last), lines[last]};
  } else {
    folded = {Join(lines, 0, first), lines[first], Join(lines, first + 1, lines.size())};
  }
  return folded;
}

CBacklog& CBacklog::GetInstance() {
  static CBacklog backlog;
  static const bool registered = (ostrel::on_restore([] {
                                    backlog.window_.reset();
                                    backlog.entries_.clear();
                                    backlog.current_ = BacklogEntry();
                                  }),
                                  true);
  (void)registered;
  return backlog;
}

void CBacklog::ResetEntry(BacklogEntry& entry) {
  entry.lines.clear();
  entry.voices.clear();
  entry.face.clear();
  entry.name.clear();
  const MessageWindow& w = CurrentWindow();
  entry.font = w.textFont ? w.textFont->Desc() : w.fontDesc;
}

// An entry is kept when it has a voice or a visible character; a name or face alone is not enough.
// Whether it is kept or not, current_ is empty afterwards, so with the backlog open or switched
// off its content is dropped.
void CBacklog::CloseEntry() {
  const bool shown = IsOpen();
  if (!shown && !GetScenarioState().backlogOff) {
    const bool commit = !current_.voices.empty() || std::any_of(current_.lines.begin(), current_.lines.end(), HasVisible);
    if (commit) {
      entries_.push_back(std::move(current_));
      // The moved-from entry is replaced by a fresh one before ResetEntry uses it again.
      current_ = BacklogEntry();
    }
  }
  ResetEntry(current_);
}

void CBacklog::AddVoice(const char* voice) {
  if (IsOpen()) return;
  current_.voices.emplace_back(voice ? voice : "");
}

void CBacklog::Record(const char* text, const char* name, const char* voice, const char* face) {
  // The running entry is put aside so that its lines and voices do not mix with this message, and
  // CloseEntry cannot commit it early. It comes back at the end, even when the open backlog has
  // kept the message out.
  BacklogEntry aside = std::move(current_);
  current_ = BacklogEntry();
  if (!IsOpen()) {
    current_.name = name ? name : "";
    current_.face = face ? face : "";
    // A null voice is added as an empty string, which still counts as a voice in CloseEntry, so a
    // recorded message is kept even when its text is blank.
    AddVoice(voice);
    const MessageWindow& w = CurrentWindow();
    current_.font = w.textFont ? w.textFont->Desc() : w.fontDesc;
    std::vector<std::wstring> lines;
    const std::string bytes = text ? text : "";
    std::wstring wide;
    if (bytes.empty()) {
      lines.emplace_back();
    } else if (!host::text::cp932_to_wide(bytes, wide)) {
      // A text that does not convert is kept as it stands.
      current_.lines.push_back(bytes);
    } else {
      wide = ColourTag().replace_all(wide, L"");
      if (LineBreak().search(wide)) {
        // CR LF and a lone CR first become LF, then each run without LF is one line: "a\r\n\r\nb"
        // gives "a" and "b", with the empty line lost.
        const std::optional<std::vector<std::wstring>> found = LineText().find_all(CrLf().replace_all(wide, L"\n"));
        if (found) lines = *found;
        else lines.push_back(wide);
      } else {
        lines.push_back(wide);
      }
    }
    for (std::wstring& line : NormaliseBacklogLines(std::move(lines)))
      current_.lines.push_back(host::text::wide_to_cp932(line));
  }
  CloseEntry();
  current_ = std::move(aside);
}

void CBacklog::DumpLast() const {
  if (entries_.empty()) {
    print_log("<none>");
    return;
  }
  DumpEntry(entries_.back());
}

void CBacklog::DumpCurrent() const { DumpEntry(current_); }

CBacklog::CBacklog() = default;
CBacklog::~CBacklog() = default;

void CBacklog::Clear() {
  window_.reset();
  entries_.clear();
  current_ = BacklogEntry();
  // Gives the empty entry the current window's font, which the restore callback in GetInstance
  // does not do.
  ResetEntry(current_);
}

}  // namespace Script
