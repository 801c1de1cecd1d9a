// Pictures cut from files by "btImage" records: a picture box at a position
// with scale, colour and optional snapping, and a picture gauge cropped
// towards one edge in proportion to a value (cut, not squeezed).
#pragma once

#include <cstdint>
#include <memory>

#include "core/nodes.h"
#include "data/image_table.h"
#include "ui/widget/widget_base.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::graphic {
class file_texture_t;
}

namespace ostrel::widget {

namespace detail {

template <class T>
class image_box_t;

// The drawing core: the screen rectangle (the widget's readable rectangle),
// the picture's rectangle relative to the position, the corners and the
// textured vertices of the last update, and the picture.
template <>
class image_box_t<void> : public readable_rect_t, public virtual base_t {
 public:
  // The picture and its local rectangle from the record (null: none).
  // Always counts as a geometry change.
  void set_image(const imageinf_t* record);
  const rect_t& local_rect() const { return local_; }
  const D3DXVECTOR3* corners() const { return corners_; }
  const texture_vertex_t* vertices() const { return vertices_; }
  const std::shared_ptr<graphic::file_texture_t>& picture() const { return picture_; }

 protected:
  image_box_t();
  ~image_box_t() override;
  // The screen rectangle: the local one scaled and moved to the position.
  void place(const D3DXVECTOR2& position, const D3DXVECTOR2& scale);
  void set_corners(const rect_t& r);
  void draw_picture(const draw::state_t& state, D3DCOLOR color, double alpha, const D3DXVECTOR2& scale, bool round);

  counter_copy_t geometry_copy_;
  rect_t local_{};
  D3DXVECTOR3 corners_[4]{};
  texture_vertex_t vertices_[4]{};
  std::shared_ptr<graphic::file_texture_t> picture_;
};

template <class T>
class image_box_t : public draw::node_t,
                    public image_box_t<void>,
                    public writable_position_t<T>,
                    public writable_scale_t<T, D3DXVECTOR2>,
                    public writable_color_t<T>,
                    public writable_round_t<T> {
 public:
  void draw(draw::state_t& state) override {
    this->draw_picture(state, this->color_, this->alpha_, this->scale_, this->round_);
  }

 protected:
  image_box_t(const D3DXVECTOR2& position, double alpha, float scale)
      : writable_position_t<T>(position),
        writable_scale_t<T, D3DXVECTOR2>(D3DXVECTOR2(scale, scale)),
        writable_color_t<T>(alpha, 0xFFFFFFFFu),
        writable_round_t<T>(true) {}
};

}  // namespace detail

class image_box_t final : public detail::image_box_t<image_box_t> {
 public:
  image_box_t(std::int32_t image_id, const D3DXVECTOR2& position, double alpha, float scale);
  image_box_t(const imageinf_t* record, const D3DXVECTOR2& position, double alpha, float scale);
  void prepare(draw::state_t& state) override;
};

class image_gauge_t final : public detail::image_box_t<image_gauge_t>,
                            public writable_value_t<image_gauge_t, double>,
                            public writable_range_t<image_gauge_t, double>,
                            public writable_dir_t<image_gauge_t, directional_t> {
 public:
  image_gauge_t(std::int32_t image_id, directional_t direction, const D3DXVECTOR2& position, float scale,
                double alpha);
  void prepare(draw::state_t& state) override;

 private:
  counter_copy_t content_copy_;
  float u_left_, v_top_, u_right_, v_bottom_;  // of the whole picture
};

}  // namespace ostrel::widget
