// World points on the battle screen: their window pixels through the
// current view, and the virtual screen the widgets draw on.
#pragma once

#include "host/gpu/x/d3dx_math.h"

namespace ostrel::Interface {

// The window point (x, y in pixels, z the depth 0 to 1) of a world point;
// false without a device record.
bool project_to_screen(const D3DXVECTOR3& world, D3DXVECTOR3& screen);
// The window row of the view's top edge (0 without a device record).
float view_top();
// The world point of a window point and depth, through the same view.
bool unproject_from_screen(const D3DXVECTOR3& screen, D3DXVECTOR3& world);
// A window pixel on the virtual screen the widgets are drawn on: the
// inverse of the core's screen transform.
float virtual_x(float pixel);
float virtual_y(float pixel);
// The ui scale (1 on the reference screen).
float ui_scale();
// A coordinate taken to the nearest integer, a tie to the even one.
int round_even(float v);

}  // namespace ostrel::Interface
