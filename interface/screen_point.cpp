#include "interface/screen_point.h"

#include <cmath>

#include "base/float_cast.h"
#include "platform/d3d/d3d_application.h"
#include "ui/screen_metrics.h"

namespace ostrel::Interface {

bool project_to_screen(const D3DXVECTOR3& world, D3DXVECTOR3& screen) {
  if (!g_D3DApplication) return false;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  D3DXVec3Project(&screen, &world, &g_D3DApplication->viewport, &g_D3DApplication->projection,
                  &g_D3DApplication->view, &identity);
  return true;
}

float ui_scale() {
  const double s = ui::ScreenMetrics().screen_scale;
  return s > 0.0 ? static_cast<float>(s) : 1.0f;
}

float virtual_x(float pixel) { return (pixel - static_cast<float>(ui::ScreenMetrics().screen_rect.left)) / ui_scale(); }
float virtual_y(float pixel) { return (pixel - static_cast<float>(ui::ScreenMetrics().screen_rect.top)) / ui_scale(); }

int round_even(float v) { return saturate_to_int32(std::nearbyint(static_cast<double>(v))); }

}  // namespace ostrel::Interface
