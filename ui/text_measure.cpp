#include "ui/text_measure.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d/d3d_font.h"
#include "platform/d3d/font_markup.h"

namespace ui {

namespace {

bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The pen advance of one character, as the font's drawing moves it: the
// ANSI sheet's boxes carry two pixels of padding that the pen skips, and a
// font that is neither ANSI nor proportional advances by whole or half cells.
float GlyphAdvance(D3DFont* font, std::uint32_t code) {
  D3DFont::SSharedObject* s = font->shared.get();
  if (!s) return 0.0f;
  const bool ansi_charset = s->desc.logFont.lfCharSet == ANSI_CHARSET;
  const bool proportional = (s->desc.flags & D3DFont::kProportional) != 0;
  if (code >= 0x20 && code <= 0x7E && s->ansiSheet) {
    const RECT& r = s->ansi[code - 0x20];
    return ansi_charset || proportional ? static_cast<float>(r.right - r.left - 2) : static_cast<float>(s->cellWidth / 2);
  }
  if (ansi_charset && !proportional && code > 0xFF) return static_cast<float>(s->cellWidth);
  // Measured, not rendered: a glyph rendered to be measured would take a
  // cell of the sheet and push out the one rendered longest ago, and at the
  // largest font each one is a picture of a million pixels. A font that has
  // no cell to draw it in draws nothing, and nothing is measured.
  if (s->cells.empty() || !s->cacheSheet) return 0.0f;
  if (proportional) return font->GlyphAdvance(code);
  return static_cast<float>(code > 0xFF ? s->cellWidth : s->cellWidth / 2);
}

}  // namespace

std::size_t Cp932Prefix(const char* text, std::size_t length, std::size_t count) {
  if (!text) return 0;
  const std::size_t limit = std::min(length, count);
  std::size_t i = 0;
  while (i < limit) {
    const std::size_t step = IsCp932Lead(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

void MeasureText(D3DFont* font, const char* begin, const char* end, int* width, int* height) {
  int w = 0, h = 0;
  if (font && begin && end && begin < end) {
    const int line = font->LineFeed();
    float pen = 0.0f, widest = 0.0f;
    h = line;
    FontMarkupReader reader(begin, end, FontMarkupMode::Draw, false);
    FontToken token;
    while (reader.Next(token)) {
      switch (token.kind) {
        case FontToken::Glyph: pen += GlyphAdvance(font, token.code); break;
        case FontToken::Icon: pen += static_cast<float>(font->shared ? font->shared->cellWidth : line); break;
        case FontToken::LineBreak:
          widest = std::max(widest, pen);
          pen = 0.0f;
          h += line;
          break;
        default: break;
      }
    }
    widest = std::max(widest, pen);
    w = static_cast<int>(std::ceil(widest));
  }
  if (width) *width = w;
  if (height) *height = h;
}

}  // namespace ui
