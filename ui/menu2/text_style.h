// The toolkit's text style: a font with the flags, colour and icons its
// texts are drawn with, shared by the menus and font texts that use it.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu/d3d9.h"

struct D3DFont;
class D3DFont_UserIcon;

namespace menu2 {

struct CTextStyle {
  std::shared_ptr<D3DFont> font;
  // Draw flags handed to the font; the low three bits are never passed.
  std::int32_t flags = 0;
  D3DCOLOR colour = 0xFFFFFFFFu;
  // When not 0 the font starts the text in this colour and clears it.
  D3DCOLOR carried = 0;
  std::shared_ptr<D3DFont_UserIcon> icons;
  float scale = 1.0f;

  // The height of one line of text (0 without a font).
  int LineHeight() const;
  // The font's height.
  int Height() const;
};

// A style over the toolkit's shared font of that height (empty when the font
// cannot be made).
std::shared_ptr<CTextStyle> MakeTextStyle(int height);

// The height of the style a grid menu lays out with until it is given one.
inline constexpr int kDefaultTextHeight = 20;
// A style of the default height. Its font's glyph sheet is kept between
// menus: most menus lay out once with the default before their own style is
// set, and each would otherwise draw the sheet afresh when it opens. (After
// the device goes, the font layer has released the kept sheet and the next
// style makes it again.)
std::shared_ptr<CTextStyle> DefaultTextStyle();

struct text_size_t {
  int width = 0;
  int height = 0;
};

text_size_t MeasureTextWithFont(const CTextStyle& style, const char* text);
text_size_t MeasureTextWithFont(const CTextStyle& style, const char* begin, const char* end);
// Draws [begin, end) at (x, y) in the style's colour with its flags.
HRESULT DrawTextWithFont(CTextStyle& style, float x, float y, const char* begin, const char* end);
// The same scaled by (scale_x, scale_y) in place of the style's scale.
HRESULT DrawTextWithFont(CTextStyle& style, float x, float y, const char* begin, const char* end, float scale_x,
                         float scale_y);

}  // namespace menu2
