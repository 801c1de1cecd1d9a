/*
 * Builds matrices and points from angles, distances and scales with the D3DX helpers; only
 * direction_point() builds on another function here, direction_matrix().
 */
#include "interface/geometry.h"

#include "core/graphic.h"

namespace ostrel::Interface {

D3DXMATRIX direction_matrix(float yaw, float pitch, float distance) {
  D3DXMATRIX m;
  if (distance != 0.0f) {
    D3DXMatrixTranslation(&m, 0.0f, 0.0f, distance);
  } else {
    D3DXMatrixIdentity(&m);
  }
  if (pitch != 0.0f) {
    D3DXMATRIX r;
    D3DXMatrixRotationX(&r, pitch);
    // Multiplying on the right makes the turn act after what m already holds.
    D3DXMatrixMultiply(&m, &m, &r);
  }
  if (yaw != 0.0f) {
    D3DXMATRIX r;
    D3DXMatrixRotationY(&r, yaw);
    D3DXMatrixMultiply(&m, &m, &r);
  }
  return m;
}

// A yaw of a quarter turn with pitch 0 and distance 2 gives about (2, 0, 0).
D3DXVECTOR3 direction_point(const direction_t& direction) {
  const D3DXMATRIX m = direction_matrix(direction.yaw, direction.pitch, direction.distance);
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &origin, &m);
  return out;
}

D3DXVECTOR3 lerp_point(float t, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  if (a == b) return a;
  return D3DXVECTOR3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

std::shared_ptr<D3DXMATRIXA16> scale_matrix(float sx, float sy) {
  // Callers must not write to the result, since this matrix is shared.
  if (sx == 1.0f && sy == 1.0f) return graphic::identity_matrix();
  auto m = std::make_shared<D3DXMATRIXA16>();
  D3DXMatrixScaling(m.get(), sx, sy, 1.0f);
  return m;
}

}  // namespace ostrel::Interface
