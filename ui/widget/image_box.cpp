/*
 * Turns an image record into a textured quad and keeps it placed on the screen. set_image fixes
 * the picture, its local rectangle and its texture coordinates; prepare scales and moves that
 * rectangle into rect_ and derives the corners; draw_picture transforms the corners and draws
 * them. The gauge adds a cut between placing and drawing, applied alike to the corners and the
 * texture coordinates.
 */
#include "ui/widget/image_box.h"

#include <cmath>

#include "core/graphic.h"
#include "platform/d3d/d3d_texture.h"
#include "ui/graphic/state_restorers.h"
#include "ui/widget/solid_box.h"

namespace ostrel::widget {

namespace detail {

image_box_t<void>::image_box_t() : readable_rect_t(rect_t{}), geometry_copy_(geometry_count) {}

image_box_t<void>::~image_box_t() = default;

void image_box_t<void>::set_image(const imageinf_t* record) {
  // The counter moves even for a null record, so the next prepare replaces the old corners.
  bump(geometry_count);
  for (D3DXVECTOR3& c : corners_) c = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  for (texture_vertex_t& v : vertices_) v.u = v.v = 0.0f;
  local_ = rect_t{};
  if (!record) {
    picture_.reset();
    return;
  }
  picture_ = std::make_shared<graphic::file_texture_t>(basic_string_t(image_path(*record)), 2);
  picture_->ensure_loaded();
  const D3DTexture* texture = picture_->record();
  const float l = record->left, t = record->top;
  float r = record->right, b = record->bottom;
  // A NaN right or bottom means the image's own edge, known only after loading, hence
  // ensure_loaded above.
  if (texture && std::isnan(r)) r = static_cast<float>(texture->imageWidth);
  if (texture && std::isnan(b)) b = static_cast<float>(texture->imageHeight);
  // A NaN offset centres the picture on the position: a cut from 0 to 64 gives ox = -32 and a
  // local rectangle from -32 to 32.
  const float ox = std::isnan(record->offset_x) ? -(r - l) / 2.0f : record->offset_x;
  const float oy = std::isnan(record->offset_y) ? -(b - t) / 2.0f : record->offset_y;
  local_ = rect_t{ox, oy, ox + (r - l), oy + (b - t)};
  if (texture && texture->surfaceWidth > 0 && texture->surfaceHeight > 0) {
    // Coordinates are fractions of the surface, not of the image: an image 100 wide on a surface
    // 128 wide ends at u = 0.78125.
    const float w = static_cast<float>(texture->surfaceWidth);
    const float h = static_cast<float>(texture->surfaceHeight);
    vertices_[0].u = vertices_[3].u = l / w;
    vertices_[1].u = vertices_[2].u = r / w;
    vertices_[0].v = vertices_[1].v = t / h;
    vertices_[2].v = vertices_[3].v = b / h;
  }
}

void image_box_t<void>::place(const D3DXVECTOR2& position, const D3DXVECTOR2& scale) {
  // Local -32 to 32 at scale 2 and position 100 becomes 36 to 164.
  rect_ = rect_t{local_.left * scale.x + position.x, local_.top * scale.y + position.y,
                 local_.right * scale.x + position.x, local_.bottom * scale.y + position.y};
}

void image_box_t<void>::set_corners(const rect_t& r) { rect_corners(r, corners_); }

void image_box_t<void>::draw_picture(const draw::state_t& state, D3DCOLOR color, double alpha,
                                     const D3DXVECTOR2& scale, bool round) {
  const D3DCOLOR c = fade_color(state, color, alpha);
  // Leaving here also spares an invisible picture the loading below.
  if ((c >> 24) == 0) return;
  // Scaled pictures are sampled linearly; at scale 1 the caller's filter holds.
  std::unique_ptr<graphic::filter_restorer_t> filter;
  if (scale.x != 1.0f || scale.y != 1.0f) filter = std::make_unique<graphic::filter_restorer_t>(D3DTEXF_LINEAR);
  const bool snap = round && state.point_sampling;
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR2 p = place_corner(state, corners_[i], snap);
    vertices_[i].x = p.x;
    vertices_[i].y = p.y;
    vertices_[i].z = 0.0f;
    vertices_[i].rhw = 1.0f;
    vertices_[i].color = c;
  }
  IDirect3DBaseTexture9* texture = nullptr;
  if (picture_) {
    picture_->ensure_loaded();
    texture = picture_->device_texture();
  }
  draw_fan(vertices_, 4, sizeof(texture_vertex_t), kTextureVertexFvf, texture);
}

}  // namespace detail

image_box_t::image_box_t(std::int32_t image_id, const D3DXVECTOR2& position, double alpha, float scale)
    : image_box_t(find_image(image_id), position, alpha, scale) {}

image_box_t::image_box_t(const imageinf_t* record, const D3DXVECTOR2& position, double alpha, float scale)
    : detail::image_box_t<image_box_t>(position, alpha, scale) {
  // This bumps the counter after geometry_copy_ was initialised, so the first prepare sees a
  // change and places the box.
  set_image(record);
}

void image_box_t::prepare(draw::state_t&) {
  if (!geometry_copy_.take(geometry_count)) return;
  place(position_, scale_);
  set_corners(rect_);
}

image_gauge_t::image_gauge_t(std::int32_t image_id, directional_t direction, const D3DXVECTOR2& position,
                             float scale, double alpha)
    : detail::image_box_t<image_gauge_t>(position, alpha, scale),
      writable_value_t(0.0),
      writable_range_t(0.0, 1.0),
      writable_dir_t(direction),
      content_copy_(content_count) {
  set_image(find_image(image_id));
  // prepare overwrites the vertices with cut coordinates, so the full ones are kept here as the
  // starting point of each cut.
  u_left_ = vertices_[0].u;
  v_top_ = vertices_[0].v;
  u_right_ = vertices_[2].u;
  v_bottom_ = vertices_[2].v;
}

void image_gauge_t::prepare(draw::state_t&) {
  bool content = content_copy_.take(content_count);
  if (geometry_copy_.take(geometry_count)) {
    place(position_, scale_);
    // A new rectangle needs a new cut even if value, range and direction are unchanged.
    content = true;
  }
  if (!content) return;
  // The texture coordinates are cut like the rectangle, so the picture is
  // cropped, not squeezed.
  const gauge_cut_t cut = cut_gauge(rect_, value_, min_, max_, direction_);
  const rect_t uv = cut_gauge(rect_t{u_left_, v_top_, u_right_, v_bottom_}, value_, min_, max_, direction_).rect;
  // The cut goes to the corners only. rect_ keeps the full rectangle, since the next change of
  // value may cut it again without a call to place.
  set_corners(cut.rect);
  vertices_[0].u = vertices_[3].u = uv.left;
  vertices_[1].u = vertices_[2].u = uv.right;
  vertices_[0].v = vertices_[1].v = uv.top;
  vertices_[2].v = vertices_[3].v = uv.bottom;
}

}  // namespace ostrel::widget
