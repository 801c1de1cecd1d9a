// Message text laid out one output line at a time: a fixed number of columns
// (a column is two bytes of CP932), the Japanese line-start rule, three
// inline codes (a colour tag "[RRGGBB]", ruby "{base/reading}" and a global
// word "#n") and control characters shown as spaces. The same layout serves
// the message page (message/PageLayout.h) and the backlog's rows; the global
// words and the plain text of a message live here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/gpu/d3d9_types.h"

namespace Script {

class TextFont;

// (x, y, font, colour, colour in and out, text): draws one line or one timed
// piece of a line. `colourIO` may be null.
using DrawLineFn = std::function<void(int x, int y, TextFont* font, D3DCOLOR colour, D3DCOLOR* colourIO,
                                      const std::string& text)>;

// The characters that must not begin a line, and the opening brackets (with
// the ideographic space) that decide the indent.
bool IsLineStartProhibited(std::string_view character);
bool IsLineEndProhibited(std::string_view character);

// Seconds per revealed character: the script's time when not negative, else
// the text speed setting's.
double CharTime();
// Columns of a line for the font: the column count given and a margin of 2,
// fewer for a font larger than the line height.
std::int32_t ColumnsForFont(const TextFont* font, std::int32_t columns);

// What the message page does with the characters it lays out: in a timed
// line each is queued for its turn in the reveal; in an untimed one, drawn
// with its line, the page-end mark follows it. The backlog's rows need
// neither.
struct PageSteps {
  void (*queue)(const DrawLineFn& drawLine, int x, int y, TextFont* font, D3DCOLOR colour, const std::string& text,
                bool addTime);
  void (*follow)(int x, int y, const TextFont* font, std::string_view text);
};

// Lays characters of `text` onto the line `lineBuffer` holds until the line
// is full (`columns` as the column count), breaks or the text ends;
// `consumed` grows by the bytes used (the end of the text counts one). False
// when the text held a control character. A null font is the current
// window's. Without page steps (null) the line is drawn whole at its end,
// timed or not.
bool LayoutLine(int x, int y, std::string_view text, std::size_t& consumed, std::string& lineBuffer,
                D3DCOLOR colour, D3DCOLOR* colourOut, bool newlineMode, const DrawLineFn& drawLine, TextFont* font,
                bool timed, bool hasFace, int lineNumber, std::int32_t columns, const PageSteps* page);

// Appends the plain form of `text` (codes removed, ruby by its base, "#d"
// by its word) and, when the text does not end inside a code, four spaces.
void StripInlineCodes(std::string& target, std::string_view text);
// Word n: "Result" or "Code" as signed, unsigned or real numbers (0 to 5);
// any other number is logged and gives the empty text.
std::string GetGlobalWord(std::int32_t n);
// The global word of the decimal number (optionally signed) a text starts
// with: none means 0; a number beyond 32 bits is logged and gives the empty text.
std::string GlobalWordOf(std::string_view number);
// Every "#" and the digits after it replaced by its global word.
std::string ExpandGlobalWords(const char* text);
// The text as shown: global words expanded, ruby by its base, bracketed
// tags removed.
std::string GetMsgPlainText(const char* text);

// What of a line a script queues will not show as it is written, each said
// in a sentence, empty when there is none: the first code that never closes
// (a ruby "{" without its "}", a colour tag "[" without its "]"), shown as
// the text it is; and the first byte that is no character the window can
// show (a control byte, a single byte from 0x7F on, a lead byte the line
// cuts off), drawn as a space, with a word when the line reads as UTF-8.
struct TextFaults {
  std::string unclosed;
  std::string unshown;
};
TextFaults FindTextFaults(std::string_view line);

}  // namespace Script
