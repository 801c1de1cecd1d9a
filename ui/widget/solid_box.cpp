/*
 * Computes the corners of filled boxes and gauges and draws them as a fan in one colour. The
 * prepare methods store the corners and draw_corners() reads them, so prepare has to run first.
 */
#include "ui/widget/solid_box.h"

#include "ui/widget/widget_draw.h"

namespace ostrel::widget {

// Keeps the share d of the rectangle, growing towards the given side: with left 100, right 300 and
// d = 0.25, right ends at 150 for direction right, and left starts at 250 for direction left.
// Above 1 the rectangle stays full, at 0 or below it collapses to a point, and d itself is
// returned unclamped.
gauge_cut_t cut_gauge(const rect_t& full, double value, double min, double max, directional_t direction) {
  // An empty range counts as full, which avoids dividing by zero.
  const double d = max == min ? 1.0 : (value - min) / (max - min);
  if (d <= 0.0) return gauge_cut_t{d, false, rect_t{full.left, full.top, full.left, full.top}};
  rect_t r = full;
  if (d < 1.0) {
    switch (direction) {
      case directional_t::top:
        r.top = static_cast<float>(full.bottom + (full.top - full.bottom) * d);
        break;
      case directional_t::right:
        r.right = static_cast<float>(full.left + (full.right - full.left) * d);
        break;
      case directional_t::bottom:
        r.bottom = static_cast<float>(full.top + (full.bottom - full.top) * d);
        break;
      case directional_t::left:
        r.left = static_cast<float>(full.right + (full.left - full.right) * d);
        break;
    }
  }
  return gauge_cut_t{d, true, r};
}

namespace detail {

void solid_box_t<void>::set_corners(const rect_t& r) { rect_corners(r, corners_); }

void solid_box_t<void>::draw_corners(const draw::state_t& state, D3DCOLOR color, double alpha) const {
  const D3DCOLOR c = fade_color(state, color, alpha);
  // A fully transparent colour draws nothing.
  if ((c >> 24) == 0) return;
  const D3DCOLOR colors[4] = {c, c, c, c};
  draw_color_fan(state, corners_, colors, 4);
}

}  // namespace detail

void solid_box_t::prepare(draw::state_t&) {
  if (geometry_copy_.take(geometry_count)) set_corners(rect_);
}

solid_gauge_t::solid_gauge_t(const rect_t& rect, directional_t direction, D3DCOLOR color, double alpha)
    : detail::solid_box_t<solid_gauge_t>(rect, color, alpha),
      writable_value_t(0.0),
      writable_range_t(0.0, 1.0),
      writable_dir_t(direction),
      content_copy_(0) {}

void solid_gauge_t::prepare(draw::state_t&) {
  // Both counters are read before the test, so neither is skipped.
  const bool geometry = geometry_copy_.take(geometry_count);
  const bool content = content_copy_.take(content_count);
  if (!geometry && !content) return;
  set_corners(cut_gauge(rect_, value_, min_, max_, direction_).rect);
}

}  // namespace ostrel::widget
