/*
 * Keeps a frame skin fitted to the screen in two steps. prepare recomputes the whole-pixel size
 * and position when the transform or the geometry counter has changed, and draw_frame later
 * renders the skin from those stored values, so prepare has to come first.
 */
#include "ui/widget/frame_box.h"

#include <algorithm>
#include <cmath>

#include "ui/graphic/state_restorers.h"
#include "ui/menu2/appearance.h"
#include "ui/menu2/render_scopes.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::widget {

bool& frame_backdrop_scene() {
  static bool set = false;
  return set;
}

namespace detail {

frame_box_t<void>::frame_box_t()
    : geometry_copy_(geometry_count), skin_(std::make_shared<menu2::CStandardFrameAppearance>(0.0f, 0.0f)) {
  // Read once here, so changing the flag later leaves existing boxes as they are.
  skin_->backdrop = frame_backdrop_scene();
}

frame_box_t<void>::~frame_box_t() = default;

void frame_box_t<void>::layout(const rect_t& r, const D3DXVECTOR3& scale, const D3DXVECTOR3& translation) {
  const pixel_box_t box = whole_pixel_box(r, scale, translation);
  width_ = box.width;
  height_ = box.height;
  x_ = box.x;
  y_ = box.y;
  if (skin_) skin_->SetSize(width_, height_);
}

void frame_box_t<void>::draw_frame(const draw::state_t& state, double alpha) {
  const double a = box_alpha(alpha, state);
  // The negated comparison also stops a NaN opacity.
  if (!(a > 0.0) || !skin_) return;
  skin_->SetAlpha(static_cast<float>(a));
  // What the skin's drawing changes comes back afterwards, each state only
  // when it could be read.
  graphic::fvf_restorer_t fvf;
  graphic::texture_restorer_t texture;
  menu2::address_u_scope_t address_u(D3DTADDRESS_WRAP);
  menu2::address_v_scope_t address_v(D3DTADDRESS_WRAP);
  menu2::sampler_state_scope_t<D3DSAMP_MINFILTER> min_filter(D3DTEXF_POINT);
  menu2::sampler_state_scope_t<D3DSAMP_MAGFILTER> mag_filter(D3DTEXF_POINT);
  // Size and opacity have already gone to the skin, so the transform adds only the position.
  menu2::STransform t;
  t.x = x_;
  t.y = y_;
  t.scale = 1.0f;
  t.alpha = 1.0f;
  skin_->Render(t);
}

}  // namespace detail

void frame_box_t::prepare(draw::state_t& state) {
  // Taken outside the || below, where a changed transform would skip it and leave the geometry
  // change pending for a second layout.
  const bool geometry = geometry_copy_.take(geometry_count);
  if (take_transform(state, scale_, translation_) || geometry) layout(rect_, scale_, translation_);
}

}  // namespace ostrel::widget
