// A box solid from one edge to a split line, then fading from its start
// colour to its end colour towards the edge its direction names.
#pragma once

#include <cstdint>

#include "core/nodes.h"
#include "ui/widget/widget_base.h"

namespace ostrel::widget {

namespace detail {

template <class T>
class gradation_box_t;

// The drawing core: six corners, c0 and c3 on the split line, c1 and c2 on
// the opposite edge, c4 and c5 on the fading edge.
template <>
class gradation_box_t<void> {
 public:
  const D3DXVECTOR3* corners() const { return corners_; }

 protected:
  explicit gradation_box_t(std::int32_t geometry_count) : geometry_copy_(geometry_count) {}
  // Directions outside 0..3 keep the corners as they were.
  void set_corners(const rect_t& r, directional_t direction, float length);
  void draw_corners(const draw::state_t& state, D3DCOLOR start, D3DCOLOR end, double alpha) const;

  counter_copy_t geometry_copy_;
  D3DXVECTOR3 corners_[6]{};
};

template <class T>
class gradation_box_t : public draw::node_t,
                        public gradation_box_t<void>,
                        public writable_rect_t<T>,
                        public writable_dir_t<T, directional_t> {
 public:
  D3DCOLOR start_color() const { return start_; }
  D3DCOLOR end_color() const { return end_; }
  double alpha() const { return alpha_; }
  float length() const { return length_; }
  void draw(draw::state_t& state) override { this->draw_corners(state, start_, end_, alpha_); }

 protected:
  gradation_box_t(const rect_t& rect, directional_t direction, D3DCOLOR start, D3DCOLOR end, double alpha,
                  float length)
      : gradation_box_t<void>(0),
        writable_rect_t<T>(rect),
        writable_dir_t<T, directional_t>(direction),
        start_(start),
        end_(end),
        alpha_(alpha),
        length_(length) {}

  D3DCOLOR start_;
  D3DCOLOR end_;
  double alpha_;
  float length_;  // pixels from the fading edge; NaN: the whole box fades
};

}  // namespace detail

class gradation_box_t final : public detail::gradation_box_t<gradation_box_t> {
 public:
  gradation_box_t(const rect_t& rect, directional_t direction, D3DCOLOR start, D3DCOLOR end, double alpha,
                  float length)
      : detail::gradation_box_t<gradation_box_t>(rect, direction, start, end, alpha, length) {}
  void prepare(draw::state_t& state) override;
};

}  // namespace ostrel::widget
