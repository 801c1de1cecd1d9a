// Small geometry shared by the actors, the hug, the camera follow and the
// effects over actors.
#pragma once

#include <memory>

#include "host/gpu/x/d3dx_math.h"

namespace ostrel::Interface {

// A direction from the origin: turned round by yaw and up by pitch
// (radians), at a distance.
struct direction_t {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float distance = 0.0f;
};

// The translation (0, 0, distance), then the turn up by pitch, then round by
// yaw (row vectors); a zero step is skipped.
D3DXMATRIX direction_matrix(float yaw, float pitch, float distance);
// The origin carried by direction_matrix.
D3DXVECTOR3 direction_point(const direction_t& direction);
// a when a and b are exactly equal (whatever t is), else a + (b - a) * t.
D3DXVECTOR3 lerp_point(float t, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// The program's shared identity for (1, 1); a new scaling matrix otherwise.
std::shared_ptr<D3DXMATRIXA16> scale_matrix(float sx, float sy);

}  // namespace ostrel::Interface
