// Untextured widgets: a filled box and a gauge that fills its box in
// proportion to a value, growing towards one edge.
#pragma once

#include <cstdint>

#include "core/nodes.h"
#include "ui/widget/widget_base.h"

namespace ostrel::widget {

// The visible part of a gauge: (value - min) / (max - min), 1 when the two
// ends are equal. At or below 0 nothing (every corner at the left-top);
// below 1 the edge opposite the direction stays and the other moves in.
struct gauge_cut_t {
  double fill;    // the fraction
  bool visible;   // false: nothing shows
  rect_t rect;    // the part that shows
};
gauge_cut_t cut_gauge(const rect_t& full, double value, double min, double max, directional_t direction);

namespace detail {

template <class T>
class solid_box_t;

// The drawing core: the four corners (left-top, right-top, right-bottom,
// left-bottom) of the last update.
template <>
class solid_box_t<void> {
 public:
  const D3DXVECTOR3* corners() const { return corners_; }

 protected:
  explicit solid_box_t(std::int32_t geometry_count) : geometry_copy_(geometry_count) {}
  void set_corners(const rect_t& r);
  // Draws the corners in the colour faded by alpha; nothing when the faded
  // alpha byte is 0.
  void draw_corners(const draw::state_t& state, D3DCOLOR color, double alpha) const;

  counter_copy_t geometry_copy_;
  D3DXVECTOR3 corners_[4]{};
};

template <class T>
class solid_box_t : public draw::node_t, public solid_box_t<void>, public writable_rect_t<T>, public writable_color_t<T> {
 public:
  void draw(draw::state_t& state) override { this->draw_corners(state, this->color_, this->alpha_); }

 protected:
  solid_box_t(const rect_t& rect, D3DCOLOR color, double alpha)
      : solid_box_t<void>(0), writable_rect_t<T>(rect), writable_color_t<T>(alpha, color) {}
};

}  // namespace detail

class solid_box_t final : public detail::solid_box_t<solid_box_t> {
 public:
  solid_box_t(const rect_t& rect, D3DCOLOR color, double alpha) : detail::solid_box_t<solid_box_t>(rect, color, alpha) {}
  void prepare(draw::state_t& state) override;
};

class solid_gauge_t final : public detail::solid_box_t<solid_gauge_t>,
                            public writable_value_t<solid_gauge_t, double>,
                            public writable_range_t<solid_gauge_t, double>,
                            public writable_dir_t<solid_gauge_t, directional_t> {
 public:
  solid_gauge_t(const rect_t& rect, directional_t direction, D3DCOLOR color, double alpha);
  void prepare(draw::state_t& state) override;

 private:
  counter_copy_t content_copy_;
};

}  // namespace ostrel::widget
