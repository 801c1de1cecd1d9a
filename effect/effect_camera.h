// The effect camera: a snapshot of the renderer's camera, viewport and fog,
// taken at every effect update and draw pass, through which screen-space
// billboards are projected and fogged. Also the keyframed camera animation
// that the effect update drives.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/smart_ptr.h"
#include "effect/ease.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DTexture;

struct EffectFog {
  std::uint8_t enabled = 0;
  std::int32_t mode = 0;  // 1 exponential, 2 exponential squared, 3 linear
  float density_or_start = 0;
  float end = 0;
};

struct EffectCamera {
  std::uint8_t changed[2] = {0, 0};
  EffectFog fog;
  float yaw = 0, pitch = 0, roll = 0;
  D3DXVECTOR3 forward{0, 0, 1};
  D3DXVECTOR3 right{1, 0, 0};
  float distance = 0;
  D3DXMATRIX view_projection;
  float pixels_per_unit = 0;
  float half_width = 0, half_height = 0;
  float offset_x = 1, offset_y = 1;
  com_ptr<D3DTexture> texture;
};

EffectCamera& GetEffectCamera();

// A point through a matrix before the division by w: D3DXVec3Transform term
// for term in its order, where the compiler can see it (the batchers and the
// bolts put tens of thousands of points a frame through the camera).
inline D3DXVECTOR4 EffectTransformPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  const float x = v.x, y = v.y, z = v.z;
  return D3DXVECTOR4(x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
                     x * m._13 + y * m._23 + z * m._33 + m._43, x * m._14 + y * m._24 + z * m._34 + m._44);
}

// Pixels per world unit at unit depth for a projection and half a viewport width.
float EffectPixelsPerUnit(const D3DXMATRIX& projection, float half_width);

// Refreshes the snapshot from the device's fog and the renderer's camera.
void UpdateEffectCamera();
// Owners clear both flags after their effect update and each draw pass.
void ClearEffectCameraChanged();
// The fog factor of depth w in the top byte of the colour (low 24 bits kept);
// with fog off or an unknown mode the colour as it is.
std::uint32_t EffectFogFactor(const EffectFog& fog, float w, std::uint32_t color);
void ReleaseEffectCameraTexture();

// Keys: target (3), three unread, up (3), yaw, pitch, one unread, distance.
using CameraKey = std::array<float, 13>;

struct CameraAnimation {
  std::vector<CameraKey> keys;
  std::vector<double> key_times;  // ascending 0..1, one per key
  double span = 0;                // 0 selects the last key
  double duration = 0;
  double elapsed = 0;
  EaseFunc curve = nullptr;
  std::int32_t users = 0;
  CameraKey current{};

  void AddUser() { ++users; }
  // The last user gone, the keys go with it.
  void RemoveUser();
  // The keys at t into the current key.
  void Interpolate(double t);
};

CameraAnimation& GetCameraAnimation();
// Elapsed time, curve and keys for one effect update step.
void AdvanceCameraAnimation(double dt);
void ApplyCameraAnimation();
void ResetCameraAnimation();
