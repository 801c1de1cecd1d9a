/*
 * Builds text styles over cached fonts and forwards measuring and drawing to the font. The
 * functions here accept a style without a font: heights and sizes come out as 0 and drawing
 * answers E_FAIL. Text runs are pointer pairs, so they need no terminator when the end is given.
 */
#include "ui/menu2/text_style.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/d3d/d3d_font.h"
#include "ui/menu2/font.h"
#include "ui/text_measure.h"

namespace menu2 {

int CTextStyle::LineHeight() const { return font ? font->LineFeed() : 0; }

int CTextStyle::Height() const {
  if (!font || !font->shared) return 0;
  // A LOGFONT height may be negative, which selects by character height instead of cell height;
  // callers get the magnitude.
  return std::abs(static_cast<int>(font->shared->desc.logFont.lfHeight));
}

std::shared_ptr<CTextStyle> MakeTextStyle(int height) {
  auto style = std::make_shared<CTextStyle>();
  GetFontCached(style->font, font_desc_t{height, 1, 0, 1, 512, __builtin_nanf(""), 0});
  if (!style->font) return nullptr;
  return style;
}

std::shared_ptr<CTextStyle> DefaultTextStyle() {
  static std::mutex lock;
  // Never destroyed: the font layer's own tables may be gone at exit.
  static auto* kept = new std::shared_ptr<D3DFont>();
  std::shared_ptr<CTextStyle> style = MakeTextStyle(kDefaultTextHeight);
  if (style) {
    // The lock covers only the swap of the kept font. Each call returns its own style object, so a
    // caller may change colour or flags without touching another menu's style.
    std::lock_guard<std::mutex> hold(lock);
    *kept = style->font;
  }
  return style;
}

text_size_t MeasureTextWithFont(const CTextStyle& style, const char* text) {
  // Null text becomes a null range, which the other overload measures as 0 by 0.
  return MeasureTextWithFont(style, text, text ? text + std::strlen(text) : nullptr);
}

text_size_t MeasureTextWithFont(const CTextStyle& style, const char* begin, const char* end) {
  text_size_t size;
  if (!style.font || !begin || end <= begin) return size;
  ui::MeasureText(style.font.get(), begin, end, &size.width, &size.height);
  return size;
}

HRESULT DrawTextWithFont(CTextStyle& style, float x, float y, const char* begin, const char* end) {
  return DrawTextWithFont(style, x, y, begin, end, style.scale, style.scale);
}

HRESULT DrawTextWithFont(CTextStyle& style, float x, float y, const char* begin, const char* end, float scale_x,
                         float scale_y) {
  if (!style.font) return E_FAIL;
  const D3DXVECTOR2 offset(0.0f, 0.0f);
  const D3DXVECTOR2 scale(scale_x, scale_y);
  D3DCOLOR current = 0;
  // The mask clears the low three bits, so flags of 0x13 arrive as 0x10. The carried colour goes
  // by address because the font clears it, which is why the style is not const; the colour
  // reported in current is dropped.
  return style.font->Draw(x, y, &offset, 1, begin, end, &scale, static_cast<DWORD>(style.flags) & ~7u, style.colour,
                          &style.carried, &current, style.icons.get());
}

}  // namespace menu2
