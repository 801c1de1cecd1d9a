// A box drawn as a speech balloon (a frame balloon with no tail) over an
// optional blurred backdrop of what lies behind it. The balloon is drawn by
// its owner, so the program-wide balloon pass leaves it alone.
#pragma once

#include <memory>

#include "core/nodes.h"
#include "host/base/win_types.h"
#include "ui/widget/widget_base.h"

struct CBalloon;
struct CVirtual;

namespace ostrel::widget {

namespace detail {

template <class T>
class balloon_box_t;

template <>
class balloon_box_t<void> : public virtual base_t {
 public:
  // Turns the backdrop on or off; off releases it at once.
  balloon_box_t<void>& set_backdrop(bool flag);
  bool backdrop() const { return backdrop_flag_; }
  bool has_backdrop_object() const { return static_cast<bool>(backdrop_); }
  CBalloon* balloon() const { return balloon_; }
  const RECT& backdrop_rect() const { return backdrop_rect_; }
  // The whole-pixel box of the last update: width, height, left, top.
  float width() const { return width_; }
  float height() const { return height_; }
  float x() const { return x_; }
  float y() const { return y_; }

 protected:
  balloon_box_t();
  ~balloon_box_t() override;
  void layout(const rect_t& r, const D3DXVECTOR3& scale, const D3DXVECTOR3& translation);
  void draw_balloon(const draw::state_t& state, double alpha);

  counter_copy_t geometry_copy_;
  float width_ = 0, height_ = 0, x_ = 0, y_ = 0;
  CBalloon* balloon_ = nullptr;
  RECT backdrop_rect_{};
  std::shared_ptr<CVirtual> backdrop_;
  bool backdrop_flag_ = false;
};

template <class T>
class balloon_box_t : public draw::node_t, public balloon_box_t<void>, public writable_rect_t<T>, public writable_alpha_t<T> {
 public:
  void draw(draw::state_t& state) override { this->draw_balloon(state, this->alpha_); }

 protected:
  explicit balloon_box_t(const rect_t& rect) : writable_rect_t<T>(rect), writable_alpha_t<T>(1.0) {}

  D3DXVECTOR3 translation_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 scale_{1.0f, 1.0f, 1.0f};
};

}  // namespace detail

class balloon_box_t final : public detail::balloon_box_t<balloon_box_t> {
 public:
  explicit balloon_box_t(const rect_t& rect) : detail::balloon_box_t<balloon_box_t>(rect) {}
  void prepare(draw::state_t& state) override;
};

}  // namespace ostrel::widget
