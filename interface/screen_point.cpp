#include "interface/screen_point.h"

#include <cmath>

#include "base/float_cast.h"
#include "core/core.h"
#include "platform/d3d/d3d_application.h"
#include "ui/screen_metrics.h"

namespace ostrel::Interface {

namespace {

using transform_t = D3DXVECTOR3* (*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DVIEWPORT9*, const D3DXMATRIX*,
                                     const D3DXMATRIX*, const D3DXMATRIX*);

bool through_view(transform_t transform, const D3DXVECTOR3& from, D3DXVECTOR3& to) {
  if (!g_D3DApplication) return false;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  transform(&to, &from, &g_D3DApplication->viewport, &g_D3DApplication->projection, &g_D3DApplication->view,
            &identity);
  return true;
}

}  // namespace

bool project_to_screen(const D3DXVECTOR3& world, D3DXVECTOR3& screen) {
  return through_view(&D3DXVec3Project, world, screen);
}

float view_top() { return g_D3DApplication ? static_cast<float>(g_D3DApplication->viewport.Y) : 0.0f; }

bool unproject_from_screen(const D3DXVECTOR3& screen, D3DXVECTOR3& world) {
  return through_view(&D3DXVec3Unproject, screen, world);
}

float ui_scale() {
  const double s = ui::ScreenMetrics().screen_scale;
  return s > 0.0 ? static_cast<float>(s) : 1.0f;
}

namespace {

// The widgets reach the window through the core's screen transform, which
// stretches the virtual screen over the whole viewport; on a screen of
// another shape than the reference one its two scales differ from the
// letterbox's single ui scale, so a point is taken back through that
// transform. Before a device exists the transform has no scale: the
// letterbox figures stand in.
float to_virtual(float pixel, float scale, float offset, float metrics_offset) {
  if (scale > 0.0f && std::isfinite(scale)) return (pixel - offset) / scale;
  return (pixel - metrics_offset) / ui_scale();
}

}  // namespace

float virtual_x(float pixel) {
  const D3DXMATRIX& m = core::screen_transform();
  return to_virtual(pixel, m._11, m._41, static_cast<float>(ui::ScreenMetrics().screen_rect.left));
}

float virtual_y(float pixel) {
  const D3DXMATRIX& m = core::screen_transform();
  return to_virtual(pixel, m._22, m._42, static_cast<float>(ui::ScreenMetrics().screen_rect.top));
}

int round_even(float v) { return saturate_to_int32(std::nearbyint(static_cast<double>(v))); }

}  // namespace ostrel::Interface
