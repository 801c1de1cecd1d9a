// Fonts of the grid-menu toolkit: a height, one of four font families and a
// variant, got through the shared fonts of the platform layer.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d/d3d_font.h"

struct D3DFont;

namespace menu2 {

struct font_desc_t {
  int height;
  int family;  // 0 to 3
  std::uint8_t bold;
  std::uint8_t first_pair;  // the first two variants (anti-aliased) or the other two
  int extra;                // handed to the font layer
  float scale;              // not a number: the family's default
  std::uint32_t flags;
};

// The four font families the toolkit chooses from; start-up may replace
// them, and until then each is the program's GUI font.
D3DFontDescSet& FontFamily(int family);

// Empty out when the font cannot be made.
void GetFontCached(std::shared_ptr<D3DFont>& out, const font_desc_t& desc);
void GetFont(std::shared_ptr<D3DFont>& out, int height, int family, bool bold, int extra, float scale);

// The description GetFontCached asks the font layer for.
D3DFontDesc MakeFontDescription(const font_desc_t& desc);

}  // namespace menu2
