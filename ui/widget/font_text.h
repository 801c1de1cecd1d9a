// A line or block of text drawn with a toolkit font at a position, aligned,
// in a colour, optionally under a shadow or outline and with inline icons
// from a picture strip. The font height follows the vertical scale of the
// draw transform, so a scaled scene draws sharp text in a larger font
// rather than a stretched one; fonts are shared by every font text of the
// same height, kind and weight.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/basic_string.h"
#include "core/nodes.h"
#include "host/gpu/x/d3dx_math.h"
#include "ui/widget/widget_base.h"

class D3DFont_UserIcon;
namespace menu2 {
struct CTextStyle;
}

namespace ostrel::widget {

class font_text_t final : public draw::node_t,
                          public writable_position_t<font_text_t>,
                          public writable_align_t<font_text_t>,
                          public writable_color_t<font_text_t> {
 public:
  // Shared by all font texts: the transform they last saw, its parts, the
  // vertical factor fonts are scaled by, and the fonts by height, then by
  // (kind, bold).
  struct data_t {
    std::shared_ptr<const D3DXMATRIX> transform;
    D3DXVECTOR3 translation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
    D3DXQUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float factor = 1.0f;
    std::unordered_map<int, std::map<std::pair<int, std::uint8_t>, std::weak_ptr<menu2::CTextStyle>>> fonts{8};

    data_t();
  };

  // Effects drawn under the text.
  static constexpr std::int32_t kNoEffect = 0;
  static constexpr std::int32_t kShadow = 1;
  static constexpr std::int32_t kOutline = 2;
  static constexpr std::int32_t kRoundOutline = 3;

  // Horizontal alignment -1 left, 0 centre, 1 right; vertical -1 top,
  // 0 middle, 1 baseline, 2 bottom.
  font_text_t(std::int32_t font_size, const D3DXVECTOR2& position, D3DCOLOR color, double alpha);
  ~font_text_t() override;

  font_text_t& set_text(const basic_string_t& text);
  font_text_t& set_text(std::string_view text);
  font_text_t& set_text(const char* text) { return set_text(std::string_view(text ? text : "")); }
  font_text_t& set_format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The icon strip of a picture-table record: the record's picture cut into
  // cells as wide as the record's rectangle; null without the record.
  static std::shared_ptr<D3DFont_UserIcon> make_icons(std::int32_t image_id);

  void prepare(draw::state_t& state) override;
  void draw(draw::state_t& state) override;

  const basic_string_t& text() const { return text_; }
  const D3DXVECTOR2& layout_offset() const { return offset_; }
  const std::shared_ptr<menu2::CTextStyle>& style() const { return style_; }
  // The font height in use (0 before the first update or without a font).
  int font_height() const;
  // The text's width in the units of its position, as a draw under the
  // transform would lay it out: measured with the font that transform
  // chooses and taken back by its horizontal scale. 0 without a font.
  float measured_width(const std::shared_ptr<const D3DXMATRIX>& transform);
  static std::shared_ptr<data_t> shared_data();

  // Set by the owner before the first draw.
  std::int32_t font_kind = 0;  // 1 and 2 choose other font families
  std::uint8_t bold = 0;
  std::int32_t effect = kNoEffect;
  D3DCOLOR effect_color = 0xFF000000u;
  std::int32_t text_flags = 0x10C00;
  std::shared_ptr<D3DFont_UserIcon> icons;

 private:
  void evaluate_transform(const draw::state_t& state);
  void choose_font();
  void layout();
  void draw_effect(float x, float y, int alpha);

  std::shared_ptr<data_t> shared_;
  data_t* data_;
  bool transform_dirty_ = true;
  counter_copy_t geometry_copy_;
  counter_copy_t content_copy_;
  std::int32_t font_size_;
  basic_string_t text_;
  D3DXVECTOR2 offset_{0.0f, 0.0f};
  float width_ = 0.0f;  // as measured by the last layout, in pixels
  std::shared_ptr<menu2::CTextStyle> style_;
};

// An effect's offsets before scaling (the outlines have a finer pattern
// below height 25) and its alpha weight k / sqrt(n). Empty for effect 0 and
// unknown effects.
struct font_effect_pattern_t {
  const D3DXVECTOR2* offsets = nullptr;
  int count = 0;
  float weight = 0.0f;
};
font_effect_pattern_t font_effect_pattern(std::int32_t effect, int font_height);
// The factor a pattern's offsets are scaled by for a font height.
float font_effect_scale(int font_height);
// The alpha byte of the effect under a text of alpha byte a.
int font_effect_alpha(int a, const font_effect_pattern_t& pattern);

}  // namespace ostrel::widget
