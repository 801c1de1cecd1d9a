// The message page's layout: a line of the current window's page laid out
// with the text layout (text/TextLayout.h), each character queued for the
// timed reveal or followed by the page-end mark, in the column count of the
// moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/gpu/d3d9_types.h"
#include "scenario/text/TextLayout.h"

namespace Script {

class TextFont;

// Columns of a line for the font: the column setting (28 while a backlog
// window exists) and a margin of 2, fewer for a font larger than the line height.
std::int32_t CharsPerLine(const TextFont* font);

// Lays characters of `text` onto the line `lineBuffer` holds until the line
// is full, breaks or the text ends; `consumed` grows by the bytes used (the
// end of the text counts one). False when the text held a control
// character. A null font is the current window's. A timed line queues its
// characters for the reveal; an untimed one is drawn whole at its end.
bool LayoutPage(int x, int y, std::string_view text, std::size_t& consumed, std::string& lineBuffer,
                D3DCOLOR colour, D3DCOLOR* colourOut, bool newlineMode, const DrawLineFn& drawLine, TextFont* font,
                bool timed, bool hasFace, int lineNumber);

}  // namespace Script
