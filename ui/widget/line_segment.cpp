/*
 * Draws point strips through a D3DX line object that the drawer creates, owns and carries across
 * device resets. Points are transformed and optionally snapped into a reused buffer first;
 * line_segment_t just supplies its two ends.
 */
#include "ui/widget/line_segment.h"

#include "host/gpu/x/d3dx_line.h"
#include "platform/d3d/d3d_application.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::widget {

aa_line_drawer_t::aa_line_drawer_t() {
  // If creation fails line_ stays null, and on_reset and draw then return early.
  if (g_D3DApplication && g_D3DApplication->device &&
      SUCCEEDED(D3DXCreateLine(g_D3DApplication->device, line_.put())))
    line_->SetAntialias(TRUE);
  D3DApplication::AddResetCallback(&aa_line_drawer_t::on_reset, this);
}

// The registration holds this, so it must end with the object.
aa_line_drawer_t::~aa_line_drawer_t() { D3DApplication::RemoveResetCallback(&aa_line_drawer_t::on_reset, this); }

void aa_line_drawer_t::on_reset(int phase, int, void* user) {
  auto* self = static_cast<aa_line_drawer_t*>(user);
  if (!self->line_) return;
  // Phase 0 releases the line's device resources before the reset; other phases reacquire them.
  if (phase == 0)
    self->line_->OnLostDevice();
  else
    self->line_->OnResetDevice();
}

void aa_line_drawer_t::draw(const draw::state_t& state, const D3DXVECTOR2* points, std::size_t count, float width,
                            D3DCOLOR color, double alpha) {
  if (!line_ || !(state.opacity > 0.0) || !(alpha > 0.0)) return;
  const D3DCOLOR c = fade_color(state, color, alpha);
  if ((c >> 24) == 0) return;
  points_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    D3DXVECTOR2 p = transform_point(state, points[i]);
    // Snapping follows the transform because it must act on screen pixels.
    if (state.point_sampling) p = D3DXVECTOR2(snap_pixel(p.x), snap_pixel(p.y));
    points_[i] = p;
  }
  // The width is used as given; the transform's scale does not affect it.
  line_->SetWidth(width);
  line_->Begin();
  line_->Draw(points_.data(), static_cast<DWORD>(points_.size()), c);
  line_->End();
}

line_segment_t::line_segment_t(const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR color, float width, double alpha)
    : writable_color_t(alpha, color), writable_width_t(width), a_(a), b_(b) {}

void line_segment_t::draw(draw::state_t& state) {
  const D3DXVECTOR2 ends[2] = {a_, b_};
  aa_line_drawer_t::draw(state, ends, 2, width_, color_, alpha_);
}

}  // namespace ostrel::widget
