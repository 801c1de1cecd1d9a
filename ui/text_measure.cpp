#include "ui/text_measure.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d/d3d_font.h"
#include "platform/d3d/font_markup.h"

namespace ui {

namespace {

bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

float GlyphAdvance(D3DFont* font, std::uint32_t code) {
  D3DFont::SSharedObject* s = font->shared.get();
  if (!s) return 0.0f;
  if (code >= 0x20 && code < 0x7F && s->ansiSheet && !(s->desc.flags & D3DFont::kNoAnsiSheet)) {
    const RECT& r = s->ansi[code - 0x20];
    return static_cast<float>(r.right - r.left);
  }
  const int cell = font->RenderGlyph(code);
  if (cell < 0 || static_cast<std::size_t>(cell) >= s->cells.size()) return 0.0f;
  return s->cells[static_cast<std::size_t>(cell)].advance;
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
        case FontToken::Icon: pen += static_cast<float>(line); break;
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
