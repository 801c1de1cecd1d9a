// A box drawn with the grid-menu toolkit's standard frame skin, at whole
// pixels under the draw transform's scale and translation (its rotation is
// ignored).
#pragma once

#include <memory>

#include "core/nodes.h"
#include "ui/widget/widget_base.h"

namespace menu2 {
class CStandardFrameAppearance;
}

namespace ostrel::widget {

// Set while a scene that wants blurred backdrops behind its frames exists
// (the camp and the battle display set it when they are made).
bool& frame_backdrop_scene();

namespace detail {

template <class T>
class frame_box_t;

template <>
class frame_box_t<void> : public virtual base_t {
 public:
  menu2::CStandardFrameAppearance* skin() const { return skin_.get(); }
  // The whole-pixel box of the last update: width, height, left, top.
  float width() const { return width_; }
  float height() const { return height_; }
  float x() const { return x_; }
  float y() const { return y_; }

 protected:
  frame_box_t();
  ~frame_box_t() override;
  void layout(const rect_t& r, const D3DXVECTOR3& scale, const D3DXVECTOR3& translation);
  void draw_frame(const draw::state_t& state, double alpha);

  counter_copy_t geometry_copy_;
  float width_ = 0, height_ = 0, x_ = 0, y_ = 0;
  std::shared_ptr<menu2::CStandardFrameAppearance> skin_;
};

template <class T>
class frame_box_t : public draw::node_t, public frame_box_t<void>, public writable_rect_t<T>, public writable_alpha_t<T> {
 public:
  void draw(draw::state_t& state) override { this->draw_frame(state, this->alpha_); }

 protected:
  explicit frame_box_t(const rect_t& rect) : writable_rect_t<T>(rect), writable_alpha_t<T>(1.0) {}

  D3DXVECTOR3 translation_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 scale_{1.0f, 1.0f, 1.0f};
};

}  // namespace detail

class frame_box_t final : public detail::frame_box_t<frame_box_t> {
 public:
  explicit frame_box_t(const rect_t& rect) : detail::frame_box_t<frame_box_t>(rect) {}
  void prepare(draw::state_t& state) override;
};

}  // namespace ostrel::widget
