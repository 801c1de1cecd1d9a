/*
 * Computes the six corners of a partly solid, partly fading box and draws them as one colour fan.
 * prepare rebuilds the corners when the geometry counter has moved; colours and alpha are read at
 * draw time and need no rebuild. set_corners and draw_corners share the corner order: the first
 * four take the start colour, the last two the end colour.
 */
#include "ui/widget/gradation_box.h"

#include <cmath>

#include "ui/widget/widget_draw.h"

namespace ostrel::widget {

namespace {

// The split line between lo and hi (the limits of the axis, lo the first
// edge): the candidate clamped into them.
float clamp_split(float m, float lo, float hi) {
  if (m > hi) return hi;
  if (m < lo) return lo;
  return m;
}

}  // namespace

namespace detail {

void gradation_box_t<void>::set_corners(const rect_t& r, directional_t direction, float length) {
  // NaN puts the split on the edge opposite the fading one, so the solid part collapses and the
  // fade covers the box.
  const bool whole = std::isnan(length);
  const auto c = [](float x, float y) { return D3DXVECTOR3(x, y, 0.0f); };
  float s;
  switch (direction) {
    case directional_t::top:
      // With top 10, bottom 50 and length 15 the split is at 25: solid from 25 to 50, fading from
      // 25 up to 10. A length of 60 gives 70, clamped to 50, so the whole box fades.
      s = whole ? r.bottom : clamp_split(r.bottom >= r.top ? r.top + length : r.top - length, r.top, r.bottom);
      corners_[0] = c(r.right, s), corners_[1] = c(r.right, r.bottom), corners_[2] = c(r.left, r.bottom);
      corners_[3] = c(r.left, s), corners_[4] = c(r.left, r.top), corners_[5] = c(r.right, r.top);
      break;
    case directional_t::right:
      s = whole ? r.left : clamp_split(r.right >= r.left ? r.right - length : r.right + length, r.left, r.right);
      corners_[0] = c(s, r.bottom), corners_[1] = c(r.left, r.bottom), corners_[2] = c(r.left, r.top);
      corners_[3] = c(s, r.top), corners_[4] = c(r.right, r.top), corners_[5] = c(r.right, r.bottom);
      break;
    case directional_t::bottom:
      s = whole ? r.top : clamp_split(r.bottom >= r.top ? r.bottom - length : r.bottom + length, r.top, r.bottom);
      corners_[0] = c(r.left, s), corners_[1] = c(r.left, r.top), corners_[2] = c(r.right, r.top);
      corners_[3] = c(r.right, s), corners_[4] = c(r.right, r.bottom), corners_[5] = c(r.left, r.bottom);
      break;
    case directional_t::left:
      s = whole ? r.right : clamp_split(r.right >= r.left ? r.left + length : r.left - length, r.left, r.right);
      corners_[0] = c(s, r.top), corners_[1] = c(r.right, r.top), corners_[2] = c(r.right, r.bottom);
      corners_[3] = c(s, r.bottom), corners_[4] = c(r.left, r.bottom), corners_[5] = c(r.left, r.top);
      break;
  }
}

void gradation_box_t<void>::draw_corners(const draw::state_t& state, D3DCOLOR start, D3DCOLOR end,
                                         double alpha) const {
  const D3DCOLOR a = fade_color(state, start, alpha);
  const D3DCOLOR b = fade_color(state, end, alpha);
  // One transparent end must still be drawn, as in a fade to nothing.
  if ((a >> 24) == 0 && (b >> 24) == 0) return;
  const D3DCOLOR colors[6] = {a, a, a, a, b, b};
  draw_color_fan(state, corners_, colors, 6);
}

}  // namespace detail

void gradation_box_t::prepare(draw::state_t&) {
  if (geometry_copy_.take(geometry_count)) set_corners(rect_, direction_, length_);
}

}  // namespace ostrel::widget
