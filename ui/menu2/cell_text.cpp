/*
 * Draws the text of one grid cell, aligned in its box, with an optional soft shadow beneath.
 * DrawCellText takes the alignment offset from a cache kept on the item and measures the text
 * again only when the cache key no longer matches. It then draws the shadow ring and the text at
 * whole-pixel positions. The style is borrowed: its flags and colour are changed for a moment and
 * put back.
 */
#include "ui/menu2/cell_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/sys_helpers.h"
#include "base/wide_scan.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_font.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/text_style.h"

namespace menu2 {

namespace {

std::uint64_t g_cell_text_measures = 0;

struct punctuation_rule_t {
  wchar_t full;
  wchar_t half;
};

// A trailing ideographic comma or full stop, measured as its half-width form.
const std::vector<punctuation_rule_t>& PunctuationRules() {
  // Pairs the two strings by position, so both must list their characters in the same order.
  static const std::vector<punctuation_rule_t> rules = [] {
    std::vector<punctuation_rule_t> out;
    const std::wstring full = MultiByteToWide(932, "\x81\x41\x81\x42", -1, &MultiByteToWideChar);
    const std::wstring half = MultiByteToWide(932, "\xA4\xA1", -1, &MultiByteToWideChar);
    for (std::size_t i = 0; i < std::min(full.size(), half.size()); ++i) out.push_back({full[i], half[i]});
    return out;
  }();
  return rules;
}

// The text with its trailing full-width punctuation in half-width form;
// false when no rule matched. A rule takes the last character before the
// trailing blanks when no line ends before it.
bool CompactPunctuation(const char* text, int length, std::string& out) {
  std::wstring wide = MultiByteToWide(932, text, length, &MultiByteToWideChar);
  bool replaced = false;
  for (const punctuation_rule_t& rule : PunctuationRules()) {
    std::size_t last = wide.size();
    while (last > 0 && ostrel::is_blank(wide[last - 1])) --last;
    // The match looks past trailing blanks but leaves them in place. When no rule fits, out stays
    // untouched and the caller must use its own text.
    if (last == 0 || wide[last - 1] != rule.full) continue;
    if (std::any_of(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(last - 1), ostrel::is_line_end)) continue;
    wide[last - 1] = rule.half;
    replaced = true;
  }
  if (replaced) out = WideToMultiByte(932, wide.c_str(), static_cast<int>(wide.size()));
  return replaced;
}

// Eight directions 45 degrees apart, each about one unit from the centre.
constexpr float kShadowRing[8][2] = {{-0.92f, -0.38f}, {0.92f, -0.38f}, {-0.92f, 0.38f}, {0.92f, 0.38f},
                                     {-0.38f, -0.92f}, {0.38f, -0.92f}, {-0.38f, 0.92f}, {0.38f, 0.92f}};

// The ring scaled for a font height, rebuilt only when the height changes.
const D3DXVECTOR2* ShadowOffsets(int height) {
  // Holds one height at a time, so a call with another height overwrites the array that earlier
  // callers were given. Height 48 doubles the ring: the first offset becomes (-1.84, -0.76).
  static int cached_height = -1;
  static D3DXVECTOR2 offsets[8];
  if (height != cached_height) {
    cached_height = height;
    const float s = std::max(0.0f, static_cast<float>(height) / 24.0f);
    for (int i = 0; i < 8; ++i) offsets[i] = D3DXVECTOR2(kShadowRing[i][0] * s, kShadowRing[i][1] * s);
  }
  return offsets;
}

// Converting NaN or an out-of-range double to int is undefined in C++, so NaN gives 0 and the rest
// is clamped before the cut towards zero.
int TruncInt(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

std::uint64_t CellTextMeasureCount() { return g_cell_text_measures; }

// The shadow fades faster than its text: alpha 255 gives 90, 128 gives 14 and 16 gives 0, at which
// point DrawCellText skips the shadow.
int CellShadowAlpha(int a) {
  constexpr double kWeight = 0.35355339059327373;
  const double v = a < 255 ? a * std::pow(a / 255.0, 1.6817928305074292) * kWeight : 255 * kWeight;
  return std::clamp(TruncInt(v), 0, 255);
}

void DrawCellText(const CMenu2Item::SDrawParam& param, std::uint32_t colour, std::uint32_t shadow, float extra_x,
                  float extra_y, const char* text, int length) {
  if (!text || (colour >> 24) == 0 || !param.style || !param.item) return;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (length == 0) return;
  CTextStyle& style = *param.style;
  const CMenu2Item& item = *param.item;
  float dx = 0.0f, dy = 0.0f;
  if ((item.flags & CMenu2Item::kAlignMask) != CMenu2Item::kTopLeft) {
    cell_layout_cache_t* cache = item.layout.get();
    // The key holds neither the text nor the style's contents, just the style's address. A change
    // to either must come with a new item revision, or the old offset stays in use.
    if (!cache || cache->revision != item.revision || cache->style != &style || cache->width != param.width ||
        cache->height != param.height) {
      if (!cache) {
        item.layout = std::make_unique<cell_layout_cache_t>();
        cache = item.layout.get();
      }
      ++g_cell_text_measures;
      const std::int32_t saved_flags = style.flags;
      // For measuring only; the saved flags return before anything is drawn with this style.
      style.flags = (style.flags & ~7) | 0x10000;
      std::string compact;
      text_size_t size;
      // The compact form affects the measured size alone; the original text is what gets drawn.
      if ((item.flags & CMenu2Item::kCompactPunctuation) && CompactPunctuation(text, length, compact))
        size = MeasureTextWithFont(style, compact.data(), compact.data() + compact.size());
      else
        size = MeasureTextWithFont(style, text, text + length);
      style.flags = saved_flags;
      float ox = 0.0f, oy = 0.0f;
      switch (item.flags & 0x30000) {
        case 0x10000: ox = (param.width - size.width) / 2; break;
        case 0x20000: ox = param.width - size.width; break;
        default: break;
      }
      // With neither vertical bit set the text is centred, not put at the top. A 20-high text in a
      // 50-high cell then gets oy 15, or 30 when set to the bottom.
      switch (item.flags & 0x300000) {
        case 0x100000: break;
        case 0x200000: oy = param.height - size.height; break;
        default: oy = (param.height - size.height) / 2; break;
      }
      // A face drawn lower than its pen (a family's vertical offset) would
      // push the line out of the bottom of its cell, and the item area's
      // clip would cut the last row: the line's box is kept inside the cell
      // while the cell has room for it.
      const float lowered = style.font ? style.font->BaselineLowering() : 0.0f;
      // The height test also keeps the clamp's lower bound below its upper one. Cell 20, text 18,
      // lowering 3: a bottom oy of 2 is held to -1, so the lowered line ends at 20.
      if (lowered != 0.0f && param.height >= static_cast<float>(size.height))
        oy = std::clamp(oy, -lowered, param.height - static_cast<float>(size.height) - lowered);
      cache->revision = item.revision;
      cache->style = &style;
      cache->width = param.width;
      cache->height = param.height;
      cache->x = TruncInt(ox);
      cache->y = TruncInt(oy);
    }
    dx = static_cast<float>(cache->x);
    dy = static_cast<float>(cache->y);
  }
  if (param.clip) param.clip->apply_pending();
  // Adding a half before the cut rounds positions from zero up: 10.4 gives 10 and 10.6 gives 11.
  const float x = static_cast<float>(TruncInt(param.x + dx + extra_x + 0.5f));
  const float y = static_cast<float>(TruncInt(param.y + dy + extra_y + 0.5f));
  // Drawn first so that the text covers it. The shadow colour's own alpha is ignored; the text's
  // alpha decides the strength.
  if (shadow != 0 && style.font) {
    const int a = CellShadowAlpha(static_cast<int>(colour >> 24));
    if (a > 0) {
      const D3DXVECTOR2 scale(style.scale, style.scale);
      D3DCOLOR current = 0;
      style.carried = 0;
      style.font->Draw(x, y, ShadowOffsets(style.Height()), 8, text, text + length, &scale,
                       (static_cast<DWORD>(style.flags) & ~7u) | 0x900u,
                       (static_cast<D3DCOLOR>(a) << 24) | (shadow & 0xFFFFFFu), &style.carried, &current,
                       style.icons.get());
    }
  }
  const D3DCOLOR saved_colour = style.colour;
  style.colour = colour;
  // The shadow pass was handed this field by address, so it is cleared again for the text to start
  // from the same state.
  style.carried = 0;
  DrawTextWithFont(style, x, y, text, text + length);
  style.colour = saved_colour;
}

}  // namespace menu2
