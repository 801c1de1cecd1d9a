/*
 * Lays out, fades and draws the table of controls, and keeps the list of guides that scripts put
 * on screen. Geometry is computed once at construction; later only opacity changes, and
 * update_colours carries it into the vertices, lines and text styles. A guide advances through
 * step, which moves the fade and then draws, until it reports itself finished and leaves the list.
 * The list functions share one static deque, in which an old guide can fade out while a new one
 * fades in.
 */
#include "interface/operation_guide.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/clock.h"
#include "base/float_cast.h"
#include "base/installed.h"
#include "core/devices.h"
#include "core/graphic.h"
#include "core/nodes.h"
#include "interface/guide_text.h"
#include "platform/d3d/d3d_application.h"
#include "ui/menu2/font.h"
#include "ui/menu2/text_style.h"
#include "ui/widget/line_segment.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::Interface {

namespace {

// Every test is written as greater than this, so a fade time that is not a number also counts as
// at once.
constexpr double no_fade = 1.0 / 60.0;
constexpr double default_vertical = 0.55;
constexpr D3DCOLOR title_colour = 0xB300000Eu;
constexpr D3DCOLOR first_column_colour = 0xB3113172u;
constexpr D3DCOLOR body_colour = 0xB3222121u;
constexpr std::int32_t text_flags = 0x10C00;
// Below the title and right of the first column: the dividers between them.
constexpr int body_columns = 3;
// With the title row and the first column added, these two counts must match rows and columns of
// manual_draw_t, or text and grid drift apart.
constexpr int body_rows = 10;

float scaled(double scale, double pixels) { return static_cast<float>(std::floor(std::round(scale * pixels))); }

// Points of `count` parallel segments joined into one strip: every second
// segment runs backwards, so the joins lie along the frame. The count is the
// table's own, never walked from a position: far from the origin a float
// step no longer moves the position at all.
void zigzag(std::vector<D3DXVECTOR2>& out, float from, float step, int count, bool vertical, float a, float b) {
  // Three vertical lines give (x0,a) (x0,b) (x1,b) (x1,a) (x2,a) (x2,b).
  bool forward = true;
  for (int i = 0; i < count; ++i) {
    const float at = from + static_cast<float>(i) * step;
    const float first = forward ? a : b;
    const float second = forward ? b : a;
    if (vertical) {
      out.emplace_back(at, first);
      out.emplace_back(at, second);
    } else {
      out.emplace_back(first, at);
      out.emplace_back(second, at);
    }
    forward = !forward;
  }
}

std::unique_ptr<menu2::CTextStyle> make_style(int height, bool title) {
  auto style = std::make_unique<menu2::CTextStyle>();
  menu2::GetFont(style->font, height, 2, title, 0, std::numeric_limits<float>::quiet_NaN());
  style->flags = text_flags;
  style->colour = 0xFFFFFFFFu;
  return style;
}

}  // namespace

// Doubling a whole number and adding one keeps the width odd. At scale 1, class 3 gives 3.75, half
// of it floors to 1, and the width is 3; class 1 gives 1.
float line_width(double scale, int n) {
  return static_cast<float>(2.0 * std::floor(scale * n * 125.0 / 100.0 * 0.5) + 1.0);
}

manual_layout_t manual_layout_t::make(double scale, const RECT& content, float vertical) {
  const double v = std::isnan(vertical) ? default_vertical : static_cast<double>(vertical);
  manual_layout_t l;
  l.first_width = scaled(scale, 200.0);
  l.column_width = scaled(scale, 312.0);
  l.row_height = scaled(scale, 40.0);
  l.width = static_cast<float>(body_columns) * l.column_width + l.first_width;
  l.height = static_cast<float>(body_rows + 1) * l.row_height;
  const double content_width = static_cast<double>(content.right - content.left);
  const double content_height = static_cast<double>(content.bottom - content.top);
  // At scale 1 the table is 1136 by 440, so content of 1280 by 720 at the origin puts left at 72
  // and the default top at 154.
  l.left = static_cast<float>(std::round((content_width - l.width) * 0.5 + content.left));
  // A script's position is a share of the free height; the table stays
  // within one table height of the drawing rectangle whatever the share
  // (an infinite or enormous one included).
  double top = std::round((content_height - l.height) * v + content.top);
  // No free height times an infinite share is not a number, and clamp would let that through, so
  // it is caught first.
  if (std::isnan(top)) top = content.top;
  top = std::clamp(top, static_cast<double>(content.top) - l.height, static_cast<double>(content.bottom));
  l.top = static_cast<float>(top);
  l.right = l.left + l.width;
  l.bottom = l.top + l.height;
  // Rounding goes inwards, so the rectangle never reaches outside the table.
  l.pixels = {saturate_to_int32(std::ceil(l.left)), saturate_to_int32(std::ceil(l.top)),
              saturate_to_int32(std::floor(l.right)), saturate_to_int32(std::floor(l.bottom))};
  l.frame_line = line_width(scale, 3);
  l.grid_line = line_width(scale, 1);
  l.font_height = saturate_to_int32(scale * 16.0 * 125.0 / 100.0);
  return l;
}

// layout_ is declared before the styles in the class, so it is initialised before they read its
// font height.
manual_draw_t::manual_draw_t(float vertical, double fade_seconds)
    : layout_(manual_layout_t::make(graphic::screen_scale(), graphic::screen_rect(), vertical)),
      frame_line_(std::make_unique<widget::aa_line_drawer_t>()),
      grid_line_(std::make_unique<widget::aa_line_drawer_t>()),
      title_style_(make_style(layout_.font_height, true)),
      row_style_(make_style(layout_.font_height, false)),
      last_time_(std::numeric_limits<double>::quiet_NaN()) {
  if (fade_seconds > no_fade) {
    fading_ = true;
    fade_speed_ = 1.0 / fade_seconds;
    opacity_ = 0.0;
  } else {
    // Only read while fading_ is set, and hide replaces it before a fade-out can start.
    fade_speed_ = std::numeric_limits<double>::max();
  }

  const manual_layout_t& l = layout_;
  // The three bands meet at their edges without overlapping, so no area is tinted twice.
  add_quad(l.left, l.top, l.right, l.top + l.row_height, title_colour);
  add_quad(l.left, l.top + l.row_height, l.left + l.first_width, l.bottom, first_column_colour);
  add_quad(l.left + l.first_width, l.top + l.row_height, l.right, l.bottom, body_colour);

  // The first corner is repeated to close the strip.
  frame_points_ = {{l.left, l.top}, {l.right, l.top}, {l.right, l.bottom}, {l.left, l.bottom}, {l.left, l.top}};
  zigzag(vertical_points_, l.left + l.first_width, l.column_width, body_columns, true, l.top, l.bottom);
  zigzag(horizontal_points_, l.top + l.row_height, l.row_height, body_rows, false, l.left, l.right);
  // Has to follow the quads, which store their colours at full strength; a guide that fades in
  // would otherwise start visible.
  update_colours();
}

manual_draw_t::~manual_draw_t() = default;

void manual_draw_t::add_quad(float x0, float y0, float x1, float y1, D3DCOLOR colour) {
  // Indices count from the quad's first vertex: the second quad starts at 4 and adds 4, 5, 6, 6,
  // 7, 4.
  const auto first = static_cast<std::uint16_t>(vertices_.size());
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (const auto& c : corners) {
    vertices_.push_back({c[0], c[1], 0.0f, 1.0f, colour});
    base_colours_.push_back(colour);
  }
  for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(static_cast<std::uint16_t>(first + i));
}

void manual_draw_t::update_colours() {
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const D3DCOLOR base = base_colours_[i];
    // Starts from the stored base colour each time, so repeated fades do not wear the tint down. A
    // base alpha of 179 at opacity 0.5 becomes 89. Opacity must stay within 0 to 1, or the alpha
    // would no longer fit its byte.
    const auto alpha = static_cast<D3DCOLOR>(static_cast<double>(base >> 24) * opacity_);
    vertices_[i].color = (alpha << 24) | (base & 0x00FFFFFFu);
  }
  line_colour_ = (static_cast<D3DCOLOR>(opacity_ * 255.0) << 24) | 0x00FFFFFFu;
  title_style_->colour = line_colour_;
  row_style_->colour = line_colour_;
}

void manual_draw_t::hide(double fade_seconds) {
  showing_ = false;
  if (fade_seconds > no_fade) {
    // Opacity is left where it is, so a guide caught at 0.5 disappears in half of fade_seconds.
    fading_ = true;
    fade_speed_ = 1.0 / fade_seconds;
  } else {
    // Gone at once: nothing of it may show at the next step, even when it
    // was still fading in.
    fading_ = false;
    fade_speed_ = std::numeric_limits<double>::max();
    opacity_ = 0.0;
    update_colours();
  }
  // Restarts the clock, so time before this call does not count towards the fade-out.
  last_time_ = std::numeric_limits<double>::quiet_NaN();
}

bool manual_draw_t::step() {
  const double now = GetTime();
  // The first step only starts the clock.
  if (std::isnan(last_time_)) last_time_ = std::nextafter(now, std::numeric_limits<double>::infinity());
  const double speed_up = core::fast_forward_held() ? 5.0 : 1.0;
  // On the first step last_time_ lies just above now, so elapsed is slightly negative and the fade
  // below is skipped, as it is if the clock runs backwards. Later, 0.1 seconds under fast forward
  // count as 0.5.
  const double elapsed = speed_up * (now - last_time_);
  last_time_ = now;

  if (fading_ && elapsed > 0.0) {
    const double change = elapsed * fade_speed_;
    if (showing_) {
      opacity_ += change;
      if (opacity_ >= 1.0) {
        opacity_ = 1.0;
        fading_ = false;
      }
    } else {
      opacity_ -= change;
      if (opacity_ <= 0.0) {
        opacity_ = 0.0;
        fading_ = false;
      }
    }
    update_colours();
  }
  // Tested before drawing, so the step that reaches zero opacity draws nothing.
  if (finished()) return true;
  draw();
  return false;
}

void manual_draw_t::draw() {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  // Without a device nothing is drawn, yet step still moves the fade on.
  if (!device) return;
  {
    // This scope ends the state saver before the text rows are drawn.
    graphic::state_saver_t states;
    widget::set_plain_blending(states);
    states.set_render(D3DRS_LIGHTING, FALSE);
    // Colour and alpha come from the vertices alone, whatever texture is bound.
    states.set_stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    states.set_stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states.set_stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    states.set_stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    widget::draw_indexed_list(vertices_.data(), static_cast<UINT>(vertices_.size()), sizeof(widget::color_vertex_t),
                              widget::kColorVertexFvf, indices_.data(), static_cast<UINT>(indices_.size()));

    const draw::state_t plain;
    grid_line_->draw(plain, vertical_points_.data(), vertical_points_.size(), layout_.grid_line, line_colour_, 1.0);
    grid_line_->draw(plain, horizontal_points_.data(), horizontal_points_.size(), layout_.grid_line, line_colour_,
                     1.0);
    // Drawn after the grid, so the frame covers the ends and joins of the dividers.
    frame_line_->draw(plain, frame_points_.data(), frame_points_.size(), layout_.frame_line, line_colour_, 1.0);
  }
  draw_row(*title_style_, guide_title_row, layout_.top);
  for (std::int32_t k = 1; k < rows; ++k)
    draw_row(*row_style_, guide_title_row + k, layout_.top + static_cast<float>(k) * layout_.row_height);
}

const manual_draw_t::cell_text_t& manual_draw_t::cell_text(menu2::CTextStyle& style, std::int32_t row,
                                                           std::int32_t column) {
  // Each text is fetched and measured once per font and cell, then kept as long as the table
  // lives; a control rebound meanwhile does not change a cell already cached. Map entries stay in
  // place, so the returned reference survives later insertions.
  const auto key = std::make_tuple(static_cast<const D3DFont*>(style.font.get()), row, column);
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    cell_text_t cell;
    cell.text = guide_text(row, column, 1, false);
    const menu2::text_size_t size = menu2::MeasureTextWithFont(style, cell.text.c_str());
    cell.width = size.width;
    cell.height = size.height;
    it = texts_.emplace(key, std::move(cell)).first;
  }
  return it->second;
}

void manual_draw_t::draw_row(menu2::CTextStyle& style, std::int32_t row, float y) {
  if (!style.font) return;
  float x = layout_.left;
  for (std::int32_t column = 0; column < columns; ++column) {
    const float width = column == 0 ? layout_.first_width : layout_.column_width;
    const cell_text_t& cell = cell_text(style, row, column);
    if (!cell.text.empty()) {
      // Too wide a text is narrowed to fit and flattened less than that.
      const double fit = cell.width > 0 ? width * 0.97 / cell.width : 1.0;
      // A text 400 wide in a column of 312 gets a fit of about 0.757 and is drawn at 0.87 of its
      // height. A narrower one keeps its size.
      const double sx = std::min(1.0, fit);
      const double sy = std::sqrt(sx);
      const double cx = x + width / 2.0;
      const double cy = y + layout_.row_height * 50.0 / 100.0;
      // The origin is the cell's centre less half the scaled text, brought to whole pixels.
      const auto ox = static_cast<float>(saturate_to_int32(cx - cell.width * sx / 2.0));
      const auto oy = static_cast<float>(saturate_to_int32(cy - cell.height * sy / 2.0));
      const char* text = cell.text.c_str();
      menu2::DrawTextWithFont(style, ox, oy, text, text + cell.text.size(), static_cast<float>(sx),
                              static_cast<float>(sy));
    }
    // Advances past empty cells too, so later columns stay in place.
    x += width;
  }
}

// ---- the guides the scripts show -------------------------------------------------------

std::deque<std::shared_ptr<manual_draw_t>>& operation_guides() {
  static std::deque<std::shared_ptr<manual_draw_t>> guides;
  // The static registers the release once, on first use. The release itself calls this function,
  // so it must not run until this initialisation is over.
  static const bool registered = (on_restore(&release_operation_guides), true);
  (void)registered;
  return guides;
}

void set_operation_guide(bool show, float vertical, double fade_seconds) {
  auto& guides = operation_guides();
  // A guide already fading out keeps its own fade, unless this one is at
  // once: then every guide goes.
  const bool at_once = !(fade_seconds > no_fade);
  for (const auto& guide : guides)
    if (guide && (guide->showing() || (at_once && guide->fading()))) guide->hide(fade_seconds);
  // Hidden guides stay listed here; only empty entries go.
  std::erase(guides, nullptr);
  if (show) guides.push_back(std::make_shared<manual_draw_t>(vertical, fade_seconds));
}

// The position is unused because no guide is added.
void clear_operation_guide() { set_operation_guide(false, std::numeric_limits<float>::quiet_NaN(), 0.0); }

void step_operation_guides() {
  auto& guides = operation_guides();
  for (std::size_t i = 0; i < guides.size();) {
    // This copy keeps the guide alive through its step, even if the list lets go of it meanwhile.
    // After an erase the next guide moves into index i, so i stays.
    const std::shared_ptr<manual_draw_t> guide = guides[i];
    if (!guide || guide->step())
      guides.erase(guides.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

// The swap leaves the list empty before the temporary destroys the old entries and their storage.
void release_operation_guides() { std::deque<std::shared_ptr<manual_draw_t>>().swap(operation_guides()); }

// Does not advance any fade; guides fading out stay until step finishes them.
void drop_expired_operation_guides() {
  std::erase_if(operation_guides(),
                [](const std::shared_ptr<manual_draw_t>& guide) { return !guide || guide->finished(); });
}

bool operation_guide_shown() {
  // Must come first, since the test below dereferences every entry. A guide that is only fading
  // out does not count as shown.
  drop_expired_operation_guides();
  const auto& guides = operation_guides();
  return std::any_of(guides.begin(), guides.end(),
                     [](const std::shared_ptr<manual_draw_t>& guide) { return guide->showing(); });
}

}  // namespace ostrel::Interface
