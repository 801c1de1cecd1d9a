#include "scenario/text/TextLayout.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <vector>

#include "base/log_print.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_font.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/text/TextFont.h"
#include "scenario/text/WindowRecords.h"

namespace Script {

namespace {

// The characters of a set, each as its CP932 bytes.
std::vector<std::string> CharacterSet(const char* utf8) {
  const std::string bytes = host::text::utf8_to_cp932(utf8);
  std::vector<std::string> set;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = host::text::char_length(bytes, i);
    set.emplace_back(bytes.substr(i, n));
    i += n;
  }
  return set;
}

bool InSet(const std::vector<std::string>& set, std::string_view c) {
  if (c.empty()) return false;
  for (const std::string& s : set)
    if (s == c) return true;
  return false;
}

constexpr double kSpeedTable[13] = {0.0, 0.0025, 0.005, 0.01, 0.015, 0.02, 0.03,
                                    0.04, 0.05, 0.065, 0.08, 0.095, 0.115};

// The character at `at` (empty at the end).
std::string_view CharAt(std::string_view text, std::size_t at) {
  return text.substr(at, host::text::char_length(text, at));
}

// The digits of a "#" number from `at`, read as a checked decimal: the
// number (0 without digits), or none when it does not fit 32 bits. `at`
// moves past the digits.
std::optional<std::int32_t> ReadWordNumber(std::string_view text, std::size_t& at, bool sign) {
  bool negative = false;
  if (sign && at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  std::int64_t value = 0;
  bool overflow = false;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) {
      overflow = true;
      value = std::numeric_limits<std::int32_t>::max();
    }
    ++at;
  }
  if (overflow) {
    print_log("GetGlobalWord: error. the number after \"#\" is too large");
    return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

// The tag's colour: empty (or 0) the colour passed in, a full ARGB value as
// it stands, anything else its RGB with the passed colour's alpha.
D3DCOLOR TagColour(std::string_view tag, D3DCOLOR passed) {
  std::uint32_t value = 0;
  bool any = false;
  for (char ch : tag) {
    int digit;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    else break;
    value = value << 4 | static_cast<std::uint32_t>(digit);
    any = true;
  }
  if (!any || value == 0) return passed;
  if (value >= 0xFF000000u) return value;
  return (passed & 0xFF000000u) | (value & 0x00FFFFFFu);
}

}  // namespace

bool IsLineStartProhibited(std::string_view character) {
  static const std::vector<std::string> set = CharacterSet(
      "’”′″、。々〉》」』】〕ぁぃぅぇぉっゃゅょゎ゛゜ゝゞァィゥェォッャュョヮヵヶ・ーヽヾ！％），．：；？］｝‥♪");
  return InSet(set, character);
}

bool IsLineEndProhibited(std::string_view character) {
  static const std::vector<std::string> set = CharacterSet("　‘“〈《「『【〔（［｛");
  return InSet(set, character);
}

double CharTime() {
  const double own = GetScenarioState().charInterval;
  if (own >= 0) return own;
  const std::int32_t speed = std::clamp(MessageValues().TextSpeed, 0, 12);
  return kSpeedTable[12 - speed];
}

std::int32_t ColumnsForFont(const TextFont* font, std::int32_t columns) {
  // Wide enough for any column setting a script gives without wrapping.
  const std::int64_t c = static_cast<std::int64_t>(columns) + 2;
  const int h = font ? font->Height() : 0;
  const int lineH = Metrics().lineH;
  const std::int64_t n = h != 0 && h != lineH ? lineH * c / h : c;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
}

namespace {

// A line never holds more bytes than this, whatever the columns and the font
// say: the bound of one output line's buffer.
constexpr std::size_t kLineBytesLimit = 4096;

// Where `close` ends the code opened at `at` (stepping by characters), or
// npos when the text ends first.
std::size_t CodeEnd(std::string_view text, std::size_t at, char close) {
  for (std::size_t i = at + 1; i < text.size(); i += host::text::char_length(text, i))
    if (text[i] == close) return i;
  return std::string_view::npos;
}

// A ruby group "{base/reading}" at `at`: found only when it closes; without a
// slash the whole inside is the base.
struct RubyGroup {
  bool found = false;
  std::string_view base;
  std::string_view reading;
  std::size_t end = 0;  // just after the closing brace
};

RubyGroup RubyAt(std::string_view text, std::size_t at) {
  RubyGroup group;
  const std::size_t close = CodeEnd(text, at, '}');
  if (close == std::string_view::npos) return group;
  const std::string_view inside = text.substr(at + 1, close - at - 1);
  std::size_t slash = 0;
  while (slash < inside.size() && inside[slash] != '/') slash += host::text::char_length(inside, slash);
  group.found = true;
  group.base = inside.substr(0, slash);
  if (slash < inside.size()) group.reading = inside.substr(slash + 1);
  group.end = close + 1;
  return group;
}

// The plain form of a line as the layout places it (colour tags left out,
// ruby by its base, "#d" by its word, an unclosed code as text), read a piece
// at a time so that a line is measured without reading the whole text.
class PlainReader {
 public:
  PlainReader(std::string_view first, std::string_view second) : parts_{first, second} {}

  bool Done() const { return part_ >= 2; }

  // Appends plain bytes to `out` until it holds at least `size` or the text ends.
  void Fill(std::string& out, std::size_t size) {
    while (out.size() < size && !Done()) {
      const std::string_view text = parts_[part_];
      if (at_ >= text.size()) {
        // Each part ends in four spaces, as the measured line always has.
        out.append("    ");
        ++part_;
        at_ = 0;
        continue;
      }
      const char c = text[at_];
      if (c == '[') {
        if (const std::size_t close = CodeEnd(text, at_, ']'); close != std::string_view::npos) {
          at_ = close + 1;
          continue;
        }
      } else if (c == '{') {
        if (const RubyGroup group = RubyAt(text, at_); group.found) {
          out.append(group.base);
          at_ = group.end;
          continue;
        }
      } else if (c == '#' && at_ + 1 < text.size()) {
        const std::size_t n = host::text::char_length(text, at_ + 1);
        out += GetGlobalWord(static_cast<unsigned char>(text[at_ + 1]) - '0');
        at_ += 1 + n;
        continue;
      }
      const std::size_t n = host::text::char_length(text, at_);
      out.append(text.substr(at_, n));
      at_ += n;
    }
  }

 private:
  std::string_view parts_[2];
  int part_ = 0;
  std::size_t at_ = 0;
};

// The columns a line of the font holds: the fixed count for a fixed-pitch
// font; for a proportional one, as many characters of the line and its text
// as stay below the width of that count. Only about a line of the text is
// read and measured, more only when it all fits.
std::int32_t LineCapacity(TextFont* font, const std::string& lineBuffer, std::string_view text,
                          std::int32_t columns, const MessageMetrics& m) {
  const std::int32_t fixed = ColumnsForFont(font, columns);
  if (!font->Proportional()) return fixed;
  const std::int64_t limitWidth = static_cast<std::int64_t>(fixed) * (font->Height() ? font->Height() : m.lineH);
  PlainReader reader(lineBuffer, text);
  std::string plain;
  std::vector<std::size_t> ends{0};
  std::size_t budget = static_cast<std::size_t>(std::clamp<std::int64_t>(4 * static_cast<std::int64_t>(fixed), 64, 512));
  std::size_t fit = 0;
  for (;;) {
    reader.Fill(plain, budget);
    for (std::size_t i = ends.back(); i < plain.size();) {
      i += host::text::char_length(plain, i);
      ends.push_back(i);
    }
    // The widths of longer beginnings never fall: the longest one below the
    // limit is found by halving.
    std::size_t low = 0, high = ends.size() - 1;
    while (low < high) {
      const std::size_t mid = (low + high + 1) / 2;
      if (font->Width(std::string_view(plain).substr(0, ends[mid])) < limitWidth)
        low = mid;
      else
        high = mid - 1;
    }
    fit = ends[low];
    if (fit < plain.size() || reader.Done() || plain.size() >= kLineBytesLimit) break;
    budget = std::min(2 * budget, kLineBytesLimit);
  }
  return std::max<std::int32_t>(4, static_cast<std::int32_t>(std::min(fit, kLineBytesLimit) / 2 + 1));
}

// The bytes of a line break at the start of `rest` in the newline mode:
// the written "\r\n", "\r" or "\n", or the control characters; 0 for none.
std::size_t LineBreakBytes(std::string_view rest) {
  if (rest.substr(0, 4) == "\\r\\n") return 4;
  if (rest.size() >= 2 && rest[0] == '\\' && (rest[1] == 'r' || rest[1] == 'n')) return 2;
  if (rest.substr(0, 2) == "\r\n") return 2;
  if (rest[0] == '\r' || rest[0] == '\n') return 1;
  return 0;
}

// The ruby's font description: the small one (regular, without
// anti-aliasing, in the second face, the form small text stays legible in)
// while the ruby's height, 4/9 of the line height, is below 10 pixels, else
// the regular GUI font.
const D3DFontDesc& RubyFontDescription(int lineH) {
  const D3DFontDescSet& gui = GuiFontDescription();
  return 4 * lineH < 90 ? gui.variants[2] : gui.variants[0];
}

// One output line being laid out: where it stands, what it has taken of the
// text and the steps that place characters, ruby and colour tags on it.
struct PageLine {
  PageLine(int x, int y, std::string_view text, std::size_t& consumed, std::string& lineBuffer, D3DCOLOR colour,
           D3DCOLOR* colourOut, const DrawLineFn& drawLine, TextFont* font, const PageSteps* page)
      : x(x), y(y), text(text), consumed(consumed), lineBuffer(lineBuffer), colour(colour), colourOut(colourOut),
        drawLine(drawLine), font(font), page(page), m(Metrics()) {}

  int x;
  int y;
  std::string_view text;
  std::size_t& consumed;
  std::string& lineBuffer;
  D3DCOLOR colour;
  D3DCOLOR* colourOut;
  const DrawLineFn& drawLine;
  TextFont* font;
  const PageSteps* page;  // null: the line is drawn whole at its end
  MessageMetrics m;
  bool reveal = false;
  D3DCOLOR passed = 0;  // the colour the line began with
  std::int64_t full = 0;  // bytes of a full line
  std::int64_t last = 0;  // bytes before the last column
  int w = 0;  // the width of the line so far
  std::int64_t lineBytes = 0;
  bool inTag = false;
  bool result = true;
  std::size_t at = 0;
  bool fresh = false;  // the line began with at most its indent

  // A fresh line with nothing of the text on it yet takes its first piece
  // whether it fits or not, so that every line moves the text on.
  bool Empty() const { return fresh && at == 0; }

  // A character shown now (following the page-end mark) or queued for its
  // turn in the reveal.
  void Place(int cx, std::string_view c, bool addTime) {
    if (reveal)
      page->queue(drawLine, cx, y, font, colour, std::string(c), addTime);
    else if (page)
      page->follow(cx, y, font, c);
  }

  // Lays out the characters of a run (a ruby base, a global word) like
  // ordinary ones, each after the run's earlier characters.
  void PlaceRun(std::string_view run) {
    std::string before;
    for (std::size_t i = 0; i < run.size();) {
      const std::string_view c = CharAt(run, i);
      Place(x + w + font->Width(before), c, true);
      before += c;
      i += c.size();
    }
  }

  bool EndLine() {
    consumed += at;
    if (!reveal) drawLine(x, y, font, colour, colourOut, lineBuffer);
    return result;
  }

  // The line-start rule: in the last column only a prohibited character may
  // hang, and only when the next one is not prohibited too.
  bool MayStandLast(const std::string& c) const {
    const std::string_view next = CharAt(text, at + c.size());
    return IsLineStartProhibited(c) && !IsLineStartProhibited(next);
  }

  // "[RRGGBB]" opens: the tag's colour takes over from here when revealing.
  // A bracket that never closes is no tag: it is shown as the text it is,
  // as the font draws it.
  bool OpenColourTag() {
    const std::size_t close = CodeEnd(text, at, ']');
    if (close == std::string_view::npos) return false;
    inTag = true;
    if (!reveal) return true;
    colour = TagColour(text.substr(at + 1, close - at - 1), passed);
    if (colourOut) *colourOut = colour;
    return true;
  }

  // The reading of a ruby over its base, which starts `before` pixels into
  // the line, in the window's ruby font at 4/9 of the line height.
  void PlaceReading(std::string_view base, std::string_view ruby, int before) {
    MessageWindow& window = CurrentWindow();
    const int rh = 4 * m.lineH / 9;
    if (!window.rubyFont) {
      const D3DFontDesc& gui = RubyFontDescription(m.lineH);
      MessageFontDesc desc{gui.logFont, gui.baselineShift, 4};
      desc.logFont.lfHeight = rh;
      window.rubyFont = com_ptr<TextFont>::attach(MakeTextFont(desc));
    }
    TextFont* rubyFont = window.rubyFont.get();
    if (!rubyFont) return;
    const int baseWidth = font->Width(base);
    const int n = static_cast<int>(ruby.size());
    const int ry = y + static_cast<int>(m.scale * 0.25) - 4 * m.lineH / 9;
    for (std::size_t k = 0; k < ruby.size();) {
      const std::string rc(CharAt(ruby, k));
      const int kk = static_cast<int>(k);
      const int offset = rh * n / 2 > baseWidth ? baseWidth / 2 - rh * n / 4 + rh * kk / 2
                                                : (kk + 1) * baseWidth / n - rh / 2;
      if (reveal)
        page->queue(drawLine, x + before + offset, ry, rubyFont, colour, rc, false);
      else
        drawLine(x + before + offset, ry, rubyFont, colour, nullptr, rc);
      k += rc.size();
    }
  }

  // What became of a ruby group or a global word at the position.
  enum class Piece { placed, endsLine, asText };

  // "{base/reading}": the base laid out as text, the reading over it when
  // ruby is on. A group that does not fit before the last column moves to
  // the next line; one that begins a line is placed there when its base is
  // no wider than a whole line. A brace that never closes, or whose base no
  // line could hold, is shown as the text it is.
  Piece PlaceRuby() {
    const RubyGroup group = RubyAt(text, at);
    if (!group.found || static_cast<std::int64_t>(group.base.size()) > full) return Piece::asText;
    if (static_cast<std::int64_t>(lineBuffer.size() + group.base.size()) > last && !Empty()) return Piece::endsLine;
    const int before = w;
    PlaceRun(group.base);
    if (MessageValues().MsgUseRuby && !group.reading.empty()) PlaceReading(group.base, group.reading, before);
    at = group.end;
    lineBuffer += group.base;
    lineBytes += static_cast<std::int64_t>(group.base.size());
    w = font->Width(lineBuffer);
    return Piece::placed;
  }

  // "#d": the global word d laid out as text; it moves to the next line when
  // it does not fit before the last column, unless the line holds nothing else.
  Piece PlaceGlobalWord() {
    const std::string_view d = CharAt(text, at + 1);
    const std::string word = GetGlobalWord(static_cast<unsigned char>(d[0]) - '0');
    if (!word.empty()) {
      if (static_cast<std::int64_t>(word.size() + lineBuffer.size()) >= last && !Empty()) return Piece::endsLine;
      PlaceRun(word);
      lineBuffer += word;
      lineBytes += static_cast<std::int64_t>(word.size());
      w = font->Width(lineBuffer);
    }
    at += 1 + d.size();
    return Piece::placed;
  }

  // An ordinary character (or one inside a colour tag, which takes no column
  // and leaves the width as it is until the tag closes).
  void PlaceCharacter(const std::string& c) {
    if (!inTag) Place(x + w, c, true);
    lineBuffer += c;
    at += host::text::char_length(text, at);
    if (!inTag) lineBytes += static_cast<std::int64_t>(c.size());
    if (c == "]") inTag = false;
    if (!inTag) w = font->Width(lineBuffer);
  }
};

}  // namespace

bool LayoutLine(int x, int y, std::string_view text, std::size_t& consumed, std::string& lineBuffer,
                D3DCOLOR colour, D3DCOLOR* colourOut, bool newlineMode, const DrawLineFn& drawLine, TextFont* font,
                bool timed, bool /*hasFace*/, int lineNumber, std::int32_t columns, const PageSteps* page) {
  if (!font) font = CurrentWindow().textFont.get();
  if (!font) {
    // Nothing can be measured or drawn: the text is used up unseen.
    consumed += text.size() + 1;
    return true;
  }
  PageLine line(x, y, text, consumed, lineBuffer, colour, colourOut, drawLine, font, page);

  const std::int32_t cap = LineCapacity(font, lineBuffer, text, columns, line.m);
  const std::int64_t limit = lineNumber < 3 ? cap : 2 * static_cast<std::int64_t>(cap);
  line.full = std::min<std::int64_t>(2 * limit, static_cast<std::int64_t>(kLineBytesLimit));
  line.last = line.full - 2;
  const double perChar = CharTime();
  line.reveal = page && timed && perChar > 0;

  // The line so far.
  line.passed = colour;
  line.w = font->Width(lineBuffer);
  if (line.reveal && !lineBuffer.empty())
    page->queue(drawLine, x + line.w, y, font, line.colour, lineBuffer, false);
  else if (page)
    page->follow(x, y, font, lineBuffer);
  if (line.reveal && colourOut && *colourOut != 0) line.colour = *colourOut;
  line.lineBytes = static_cast<std::int64_t>(lineBuffer.size());
  line.fresh = lineBuffer.empty() || host::text::char_length(lineBuffer, 0) == lineBuffer.size();

  for (;;) {
    const bool end = line.at >= text.size();
    if (!end && line.lineBytes >= line.full && !line.Empty()) return line.EndLine();
    if (newlineMode && !end) {
      if (const std::size_t breakBytes = LineBreakBytes(text.substr(line.at))) {
        line.at += breakBytes;
        return line.EndLine();
      }
    }
    if (end) {
      line.at += 1;
      return line.EndLine();
    }

    std::string c(CharAt(text, line.at));
    if (c.size() == 1) {
      const auto u = static_cast<unsigned char>(c[0]);
      if (u < 0x20 || u >= 0x7F) {
        c = " ";
        line.result = false;
      }
    }
    if (line.lineBytes >= line.last && !line.Empty() && !line.MayStandLast(c)) return line.EndLine();

    if (c == "[" && !line.inTag) {
      line.OpenColourTag();
    } else if (c == "{" && !line.inTag) {
      const PageLine::Piece piece = line.PlaceRuby();
      if (piece == PageLine::Piece::endsLine) return line.EndLine();
      if (piece == PageLine::Piece::placed) continue;
    } else if (c == "#" && !line.inTag && line.at + 1 < text.size()) {
      if (line.PlaceGlobalWord() == PageLine::Piece::endsLine) return line.EndLine();
      continue;
    }
    line.PlaceCharacter(c);
  }
}

void StripInlineCodes(std::string& target, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '[') {
      std::size_t i = at + 1;
      while (i < text.size() && text[i] != ']') i += host::text::char_length(text, i);
      if (i >= text.size()) return;  // ends inside the tag
      at = i + 1;
      continue;
    }
    if (c == '{') {
      std::size_t i = at + 1;
      while (i < text.size() && text[i] != '/' && text[i] != '}') i += host::text::char_length(text, i);
      if (i < text.size() && text[i] == '/') target.append(text.substr(at + 1, i - at - 1));
      while (i < text.size() && text[i] != '}') i += host::text::char_length(text, i);
      if (i >= text.size()) return;  // ends inside the group
      at = i + 1;
      continue;
    }
    if (c == '#') {
      if (at + 1 >= text.size()) return;  // ends inside the code
      const std::string_view d = CharAt(text, at + 1);
      target += GetGlobalWord(static_cast<unsigned char>(d[0]) - '0');
      at += 1 + d.size();
      continue;
    }
    const std::size_t n = host::text::char_length(text, at);
    target.append(text.substr(at, n));
    at += n;
  }
  target.append("    ");
}

std::string GetGlobalWord(std::int32_t n) {
  char number[32];
  switch (n) {
    case 0: std::snprintf(number, sizeof number, "%d", GetVar("Result")); return number;
    case 1: std::snprintf(number, sizeof number, "%d", GetVar("Code")); return number;
    case 2: std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(GetVar("Result"))); return number;
    case 3: std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(GetVar("Code"))); return number;
    case 4:
    case 5: {
      std::ostringstream out;
      out.imbue(std::locale::classic());
      out << GetVarF(n == 4 ? "Result" : "Code");
      return out.str();
    }
    default: print_log("GetGlobalWord: error. no(%d)", n); return {};
  }
}

std::string GlobalWordOf(std::string_view number) {
  std::size_t at = 0;
  const std::optional<std::int32_t> n = ReadWordNumber(number, at, true);
  return n ? GetGlobalWord(*n) : std::string();
}

std::string ExpandGlobalWords(const char* text) {
  std::string out;
  if (!text) return out;
  const std::string_view t(text);
  std::size_t at = 0;
  while (at < t.size()) {
    if (t[at] == '#') {
      std::size_t digits = at + 1;
      const std::optional<std::int32_t> n = ReadWordNumber(t, digits, false);
      if (n) out += GetGlobalWord(*n);
      at = digits;
      continue;
    }
    const std::size_t n = host::text::char_length(t, at);
    out.append(t.substr(at, n));
    at += n;
  }
  return out;
}

std::string GetMsgPlainText(const char* text) {
  const std::string expanded = ExpandGlobalWords(text);
  const std::string_view t(expanded);
  std::string out;
  std::size_t at = 0;
  while (at < t.size()) {
    const char c = t[at];
    if (c == '{') {
      // A ruby group by its base; a group that never closes ends the text.
      std::size_t i = at + 1;
      while (i < t.size() && t[i] != '/' && t[i] != '}') i += host::text::char_length(t, i);
      out.append(t.substr(at + 1, i - at - 1));
      while (i < t.size() && t[i] != '}') i += host::text::char_length(t, i);
      at = i < t.size() ? i + 1 : t.size();
      continue;
    }
    if (c == '[') {
      std::size_t i = at + 1;
      while (i < t.size() && t[i] != ']') i += host::text::char_length(t, i);
      at = i < t.size() ? i + 1 : t.size();
      continue;
    }
    const std::size_t n = host::text::char_length(t, at);
    out.append(t.substr(at, n));
    at += n;
  }
  return out;
}

namespace {

// Valid UTF-8 with at least one character beyond ASCII: text written in
// UTF-8 that reached the window as if it were in the program's code page.
bool ReadsAsUtf8(std::string_view text) {
  bool wide = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    wide = wide || n > 1;
    i += n;
  }
  return wide;
}

// The code's start as the script wrote it, cut after a few characters.
std::string CodeStart(std::string_view text, std::size_t at) {
  std::size_t end = at;
  for (int k = 0; k < 10 && end < text.size(); ++k) end += host::text::char_length(text, end);
  return std::string(text.substr(at, end - at)) + (end < text.size() ? "..." : "");
}

}  // namespace

TextFaults FindTextFaults(std::string_view line) {
  TextFaults faults;
  char buffer[160];
  for (std::size_t i = 0; i < line.size() && faults.unclosed.empty();) {
    const char c = line[i];
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      const std::size_t end = CodeEnd(line, i, close);
      if (end == std::string_view::npos) {
        std::snprintf(buffer, sizeof buffer, "the %s \"%s\" at byte %zu has no closing \"%c\": it is shown as written",
                      c == '{' ? "ruby" : "colour tag", CodeStart(line, i).c_str(), i + 1, close);
        faults.unclosed = buffer;
        break;
      }
      i = end + 1;
      continue;
    }
    i += host::text::char_length(line, i);
  }
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = host::text::char_length(line, i);
    const auto c = static_cast<unsigned char>(line[i]);
    if ((n == 1 && ((c < 0x20 && c != '\r' && c != '\n') || c >= 0x7F))) {
      std::snprintf(buffer, sizeof buffer, "the byte 0x%02X at byte %zu is no character the window shows: it is drawn as a space",
                    c, i + 1);
      faults.unshown = buffer;
      if (ReadsAsUtf8(line))
        faults.unshown += "; the text reads as UTF-8, and scripts are read in the program's code page (CP932)";
      break;
    }
    i += n;
  }
  if (faults.unshown.empty() && ReadsAsUtf8(line))
    faults.unshown = "the text reads as UTF-8, and scripts are read in the program's code page (CP932): it shows as "
                     "other characters";
  return faults;
}

}  // namespace Script
