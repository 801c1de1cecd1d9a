/*
 * Builds lookup tables for character sets and lays out numbers as rows of picture boxes. The
 * tables are cached per set and shared by the widgets. In the widget, setters only change
 * counters; prepare then rebuilds what is stale, in the order content, placement, colour, and
 * finally prepares the boxes that draw passes on to. A rebuild creates new boxes, so the later
 * stages must follow it.
 */
#include "ui/widget/image_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "base/log_print.h"
#include "ui/graphic/state_restorers.h"
#include "ui/widget/image_box.h"

namespace ostrel {

namespace {

std::map<std::int32_t, std::shared_ptr<const charcode_set_t>>& built_charcode_sets() {
  static std::map<std::int32_t, std::shared_ptr<const charcode_set_t>> sets;
  return sets;
}

std::shared_ptr<const charcode_set_t> build_charcode_set(std::int32_t set) {
  auto built = std::make_shared<charcode_set_t>();
  // All records of the set are merged; where an index or a pair occurs twice, the later entry
  // wins.
  const auto [first, last] = charcode_table_t::instance().equal_range(set);
  for (const charcodeinf_t* r = first; r != last; ++r) {
    for (int i = 0; i < 6; ++i) {
      if (r->is_pair(i)) {
        const charcode_pair_t p = r->pair(i);
        if (p.first == 0 && p.second == 0) continue;  // an empty slot
        built->pairs[p.first][p.second] = p.kerning;
        continue;
      }
      const charcode_glyph_t& g = r->entries[i];
      if (g.index < 0 || g.index > kMaxGlyphIndex) {
        // A stray index would size the glyph table to match it.
        print_log("btChCode: set %d: glyph index %d out of range, skipped", set, g.index);
        continue;
      }
      // The table grows to reach the index and marks gaps with index -1: with ten digits present,
      // index 11 resizes it to 12 and slot 10 stays a filler.
      if (static_cast<std::size_t>(g.index) >= built->glyphs.size())
        built->glyphs.resize(static_cast<std::size_t>(g.index) + 1, charcode_glyph_t{-1, 0, 0.0f, 0.0f, 0.0f});
      built->glyphs[g.index] = g;
    }
  }
  return built;
}

}  // namespace

float charcode_set_t::kerning(std::int32_t first, std::int32_t second) const {
  // An unlisted pair has no kerning. Stored keys come from unsigned 16-bit values, so the -1 that
  // build_layout passes before the first glyph finds nothing.
  const auto a = pairs.find(first);
  if (a == pairs.end()) return 0.0f;
  const auto b = a->second.find(second);
  return b == a->second.end() ? 0.0f : b->second;
}

std::shared_ptr<const charcode_set_t> charcode_set(std::int32_t set) {
  auto& sets = built_charcode_sets();
  auto it = sets.find(set);
  // A set without records is cached too, as an empty table.
  if (it == sets.end()) it = sets.emplace(set, build_charcode_set(set)).first;
  return it->second;
}

// Widgets hold their own shared pointer, so existing ones keep the tables they were made with.
void forget_charcode_sets() { built_charcode_sets().clear(); }

}  // namespace ostrel

namespace ostrel::widget {

image_text_t::image_text_t(std::int32_t set, const D3DXVECTOR2& position, double alpha, float scale)
    : writable_position_t(position),
      writable_scale_t(scale),
      writable_align_t(0, 0),
      writable_color_t(alpha, 0xFFFFFFFFu),
      writable_round_t(false),
      geometry_copy_(geometry_count),
      color_copy_(color_count),
      content_copy_(content_count),
      set_(charcode_set(set)) {}

image_text_t::~image_text_t() = default;

image_text_t::number_t& image_text_t::number_record() {
  if (!number_) {
    number_ = std::make_unique<number_t>();
    // A widget without a number shows nothing: making the record is a change
    // of content even when the first value equals the record's default.
    bump(content_count);
  }
  return *number_;
}

image_text_t& image_text_t::set_field(std::int32_t number_t::*field, std::int32_t value) {
  // number_record runs first and may itself count a change, which makes a first value show up
  // whatever it is.
  set_counted(content_count, std::tie(number_record().*field), {value});
  return *this;
}

image_text_t& image_text_t::set_number(std::int32_t n) { return set_field(&number_t::number, n); }
image_text_t& image_text_t::set_before(std::int32_t glyph) { return set_field(&number_t::before, glyph); }
image_text_t& image_text_t::set_after(std::int32_t glyph) { return set_field(&number_t::after, glyph); }

void image_text_t::build_layout() {
  indices_.clear();
  if (number_) {
    if (number_->before != -1) indices_.push_back(number_->before);
    std::uint32_t n = static_cast<std::uint32_t>(number_->number);
    const std::size_t digits_at = indices_.size();
    // Testing after the step gives 0 its one digit. Digits arrive lowest first, so 305 is pushed
    // as 5, 0, 3 and reversed from digits_at on, which leaves the leading glyph in front.
    do {
      indices_.push_back(static_cast<std::int32_t>(n % 10));
      n /= 10;
    } while (n != 0);
    std::reverse(indices_.begin() + static_cast<std::ptrdiff_t>(digits_at), indices_.end());
    if (number_->after != -1) indices_.push_back(number_->after);
  }
  std::vector<entry_t> layout;
  layout.reserve(indices_.size());
  width_ = 0.0f;
  lowest_top_ = FLT_MAX;
  highest_bottom_ = -FLT_MAX;
  std::int32_t previous = -1;
  for (const std::int32_t a : indices_) {
    if (const charcode_glyph_t* g = set_->glyph(a)) {
      const imageinf_t* record = find_image(g->image);
      // Without an image record the glyph adds nothing to the vertical extent, but it still gets a
      // box and its advance.
      if (record) {
        const float height = record->bottom - record->top;
        const float top = std::isnan(record->offset_y) ? -height / 2.0f : record->offset_y;
        if (top < lowest_top_) lowest_top_ = top;
        if (top + height > highest_bottom_) highest_bottom_ = top + height;
      }
      const float k = set_->kerning(previous, a);
      auto box = std::make_shared<image_box_t>(record, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f);
      box->set_round(round_);
      layout.push_back(entry_t{k, *g, std::move(box)});
      width_ += k + g->advance;
    }
    // Updated even when the index has no glyph, so kerning follows neighbours in indices_, not
    // neighbours on the screen.
    previous = a;
  }
  // Nothing follows the last glyph, so its visible width counts instead of its advance: three
  // advances of 10 and a last width of 8 measure 28, not 30.
  if (!layout.empty()) width_ += layout.back().glyph.width - layout.back().glyph.advance;
  layout_.swap(layout);
}

void image_text_t::place_glyphs() {
  if (layout_.empty()) return;
  const float x = position_.x;
  const float y = position_.y;
  const float s = scale_;
  const float r = std::nearbyint(x);
  // The start lies 0.15 from the nearest whole pixel, on the side x came from: 10.4 gives 10.15
  // and 10.6 gives 10.85.
  const float base = r > x ? r - 0.15f : r + 0.15f;
  const charcode_glyph_t& first = layout_.front().glyph;
  const charcode_glyph_t& last = layout_.back().glyph;
  float pen;
  switch (horizontal_) {
    case -1:
      pen = base + s * first.x_offset;
      break;
    case 0:
      pen = base - s * (width_ * 0.5f - (first.x_offset + last.x_offset) * 0.5f);
      break;
    default:
      pen = base - s * (width_ - last.x_offset);
      break;
  }
  float y0;
  switch (vertical_) {
    case -1:
      // The vertical cases use the extent around the origin. For -20 to 10 at scale 1 and y = 100,
      // top gives 120, middle 105 and bottom 90, so the pictures span 100 to 130, 85 to 115 and 70
      // to 100.
      y0 = y - s * lowest_top_;
      break;
    case 0:
      y0 = y - s * (0.5f * (highest_bottom_ - lowest_top_) + lowest_top_);
      break;
    case 1:
      y0 = y;
      break;
    default:
      y0 = y - s * highest_bottom_;
      break;
  }
  y0 = std::nearbyint(y0);
  for (entry_t& e : layout_) {
    const float gx = pen + s * e.kerning;
    e.box->set_position(gx, y0).set_scale(s, s);
    // The pen stays unrounded, so rounding errors do not add up along the row.
    pen = gx + s * e.glyph.advance;
  }
}

void image_text_t::prepare(draw::state_t& state) {
  bool geometry = geometry_copy_.take(geometry_count);
  bool color = color_copy_.take(color_count);
  if (content_copy_.take(content_count)) {
    build_layout();
    geometry = true;
  }
  if (geometry) {
    color = true;
    place_glyphs();
  }
  if (color) {
    for (entry_t& e : layout_) e.box->set_color(color_).set_alpha(alpha_);
  }
  for (entry_t& e : layout_) e.box->prepare(state);
}

void image_text_t::draw(draw::state_t& state) {
  std::unique_ptr<graphic::filter_restorer_t> filter;
  // At scale 1 a box leaves the current filter alone, so linear sampling for unrounded text has to
  // be set here.
  if (!round_) filter = std::make_unique<graphic::filter_restorer_t>(D3DTEXF_LINEAR);
  for (entry_t& e : layout_) e.box->draw(state);
}

}  // namespace ostrel::widget
