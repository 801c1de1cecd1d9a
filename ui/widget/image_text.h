// Numbers drawn with picture glyphs (damage figures, hit points, levels):
// the character table "btChCode" gives, per character set, each glyph's
// picture ("btImage" id) and metrics and the kerning of glyph pairs. The
// widget turns its number into glyph indices (the decimal digits 0 to 9,
// with an optional glyph before and after), makes one picture box per glyph
// and places them by advance, kerning and alignment.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/nodes.h"
#include "data/fld.h"
#include "ui/widget/widget_base.h"

namespace ostrel {

#pragma pack(push, 1)
// A glyph entry; an entry whose first word is -1 is a pair entry instead.
struct charcode_glyph_t {
  std::int32_t index;  // 0 to 9 are the digits
  std::int32_t image;  // "btImage" id
  float x_offset;      // used by alignment only
  float advance;       // pen advance after the glyph
  float width;         // visible width; replaces the last glyph's advance in the measured width
};
static_assert(sizeof(charcode_glyph_t) == 20);

struct charcode_pair_t {
  std::int32_t marker;  // -1
  std::uint16_t first;
  std::uint16_t second;
  float kerning;  // extra advance before the second glyph
  std::uint8_t reserved[8];
};
static_assert(sizeof(charcode_pair_t) == 20);

struct charcodeinf_t {
  std::int32_t set;  // character set id; all records of a set describe it
  charcode_glyph_t entries[6];

  bool is_pair(int i) const { return entries[i].index == -1; }
  charcode_pair_t pair(int i) const {
    charcode_pair_t p;
    std::memcpy(&p, &entries[i], sizeof p);
    return p;
  }

  static constexpr const char* fld_document = "btChCode";
  static constexpr bool fld_stays_loaded = true;
  using fld_less = fld_detail::signed_key_less;
};
#pragma pack(pop)
static_assert(sizeof(charcodeinf_t) == 124);

using charcode_table_t = fld_t<charcodeinf_t>;

// A character set's glyphs by index (indices without an entry hold index -1,
// image 0 and zero metrics) and its kerning by (first, second).
struct charcode_set_t {
  std::vector<charcode_glyph_t> glyphs;
  std::map<int, std::map<int, float>> pairs;

  // The glyph of an index, or null outside the table.
  const charcode_glyph_t* glyph(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < glyphs.size() ? &glyphs[index] : nullptr;
  }
  float kerning(std::int32_t first, std::int32_t second) const;
};

// Glyph indices a set may use: an entry outside is skipped and logged.
constexpr std::int32_t kMaxGlyphIndex = 4095;

// The tables of a set, built on the first request and kept.
std::shared_ptr<const charcode_set_t> charcode_set(std::int32_t set);
// Drops the built sets (for tests that write new tables).
void forget_charcode_sets();

}  // namespace ostrel

namespace ostrel::widget {

class image_box_t;

class image_text_t final : public draw::node_t,
                           public writable_position_t<image_text_t>,
                           public writable_scale_t<image_text_t, float>,
                           public writable_align_t<image_text_t>,
                           public writable_color_t<image_text_t>,
                           public writable_round_t<image_text_t> {
 public:
  // Horizontal alignment -1, 0, 1; vertical -1 top, 0 middle, 1 the position
  // is the pictures' origin, 2 bottom.
  image_text_t(std::int32_t set, const D3DXVECTOR2& position, double alpha, float scale);
  ~image_text_t() override;

  image_text_t& set_number(std::int32_t n);
  image_text_t& set_before(std::int32_t glyph);
  image_text_t& set_after(std::int32_t glyph);

  void prepare(draw::state_t& state) override;
  void draw(draw::state_t& state) override;

  struct entry_t {
    float kerning;
    charcode_glyph_t glyph;
    std::shared_ptr<image_box_t> box;
  };
  const std::vector<std::int32_t>& glyph_indices() const { return indices_; }
  const std::vector<entry_t>& layout() const { return layout_; }
  float measured_width() const { return width_; }

 private:
  struct number_t {
    std::int32_t number = -1;
    std::int32_t before = -1;
    std::int32_t after = -1;
  };
  number_t& number_record();
  image_text_t& set_field(std::int32_t number_t::*field, std::int32_t value);
  void build_layout();
  void place_glyphs();

  counter_copy_t geometry_copy_;
  counter_copy_t color_copy_;
  counter_copy_t content_copy_;
  std::shared_ptr<const charcode_set_t> set_;
  std::vector<std::int32_t> indices_;
  std::unique_ptr<number_t> number_;
  float width_ = 0.0f;
  float lowest_top_ = 0.0f;
  float highest_bottom_ = 0.0f;
  std::vector<entry_t> layout_;
};

}  // namespace ostrel::widget
