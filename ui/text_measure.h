// Text measures of the menus and balloons, on the markup the fonts draw.
#pragma once

#include <cstddef>

struct D3DFont;

namespace ui {

// The length of the first `count` bytes of a CP932 text of `length` bytes,
// cut back so that no double-byte character is split and nothing past the
// end is counted.
std::size_t Cp932Prefix(const char* text, std::size_t length, std::size_t count);

// Width and height in pixels of [begin, end): line breaks start new lines,
// colour tags add nothing, icon tags add one glyph cell; every character
// advances as the font's drawing moves its pen.
void MeasureText(D3DFont* font, const char* begin, const char* end, int* width, int* height);

}  // namespace ui
