/*
 * Keeps one global snapshot of camera, viewport and fog, and plays one keyframed camera move.
 * UpdateEffectCamera refills the snapshot from the device and the application, and EffectFogFactor
 * works on fog values passed to it. For the move, AdvanceCameraAnimation turns elapsed time into a
 * mixed current key, and ApplyCameraAnimation makes an eye, target and up vector from that key for
 * the application. Advance must therefore run before Apply for a step to show.
 */
#include "effect/effect_camera.h"

#include <cmath>
#include <cstring>

#include "effect/effect_state_guard.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace {

EffectCamera g_effect_camera;

// Direct3D 9 hands float states back as raw bits in a DWORD, so the bits are copied; a numeric
// cast would turn 1.0 into 1065353216.
float state_float(IDirect3DDevice9* device, D3DRENDERSTATETYPE state) {
  DWORD bits = 0;
  device->GetRenderState(state, &bits);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void read_fog(EffectFog& fog) {
  fog = EffectFog{};
  IDirect3DDevice9* device = EffectDevice();
  if (!device) return;
  DWORD enabled = 0, range = 0, mode = 0;
  device->GetRenderState(D3DRS_FOGENABLE, &enabled);
  fog.enabled = enabled ? 1 : 0;
  if (!fog.enabled) return;
  device->GetRenderState(D3DRS_RANGEFOGENABLE, &range);
  // Range-based fog exists only for vertex fog in Direct3D 9, so the range flag decides which of
  // the two mode states counts.
  device->GetRenderState(range ? D3DRS_FOGVERTEXMODE : D3DRS_FOGTABLEMODE, &mode);
  fog.mode = static_cast<std::int32_t>(mode);
  if (fog.mode == 1 || fog.mode == 2) {
    fog.density_or_start = state_float(device, D3DRS_FOGDENSITY);
  } else if (fog.mode == 3) {
    fog.density_or_start = state_float(device, D3DRS_FOGSTART);
    fog.end = state_float(device, D3DRS_FOGEND);
  }
}

// Yaw 0 looks along +z and grows towards +x; pitch is positive looking down, so a forward of (0,
// -1, 0) gives half of pi. The right vector is not normalised: it shortens as up and forward leave
// the perpendicular.
void read_orientation(EffectCamera& camera, const D3DApplication& app) {
  D3DXVECTOR3 forward = app.lookAt - app.eye;
  const float distance = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
  camera.distance = distance;
  camera.yaw = std::atan2(forward.x, forward.z);
  // A camera with eye on target has no direction; it keeps pitch 0, not NaN.
  camera.pitch = distance > 0 ? std::asin(-forward.y / distance) : 0.0f;
  camera.roll = 0;
  if (distance > 0) forward /= distance;
  camera.forward = forward;
  D3DXVec3Cross(&camera.right, &app.up, &forward);
}

}  // namespace

EffectCamera& GetEffectCamera() { return g_effect_camera; }

// For a nonzero _34 this projects the point (1, 1, 1 / _34) and scales its x / w to pixels. A
// plain perspective matrix with _11 = 1.5, _34 = 1 and a half width of 640 gives 960.
float EffectPixelsPerUnit(const D3DXMATRIX& p, float half_width) {
  const float denominator = p._24 + p._14 + 1 + p._44;
  const float numerator = (p._34 != 0 ? p._31 / p._34 : 0.0f) + p._21 + p._11 + p._41;
  return denominator != 0 ? numerator / denominator * half_width : 0.0f;
}

// Without an application only the fog is refreshed and the other values stay from the last update,
// yet the changed flag is still raised.
void UpdateEffectCamera() {
  EffectCamera& camera = g_effect_camera;
  read_fog(camera.fog);
  const D3DApplication* app = g_D3DApplication;
  if (app) {
    const D3DVIEWPORT9& vp = app->viewport;
    camera.half_width = static_cast<float>(vp.Width) * 0.5f;
    camera.half_height = static_cast<float>(vp.Height) * 0.5f;
    // An empty viewport has no extent to normalise by: its offsets are 0.
    camera.offset_x = camera.half_width != 0 ? static_cast<float>(vp.X) / camera.half_width + 1 : 0.0f;
    // This is the viewport's centre in half heights: a height of 720 at Y = 180 gives 180 / 360 +
    // 1 = 1.5.
    camera.offset_y = camera.half_height != 0 ? static_cast<float>(vp.Y) / camera.half_height + 1 : 0.0f;
    read_orientation(camera, *app);
    camera.pixels_per_unit = EffectPixelsPerUnit(app->projection, camera.half_width);
    D3DXMatrixMultiply(&camera.view_projection, &app->view, &app->projection);
  }
  camera.changed[0] = 1;
}

void ClearEffectCameraChanged() {
  g_effect_camera.changed[0] = 0;
  g_effect_camera.changed[1] = 0;
}

// Here f is the share of the original colour, 1 for no fog and 0 for full fog. Linear fog from 100
// to 300 at w = 150 gives 0.75, stored as 191 after truncation. The colour's own top byte is lost.
std::uint32_t EffectFogFactor(const EffectFog& fog, float w, std::uint32_t color) {
  if (!fog.enabled) return color;
  double f;
  // Agrees with Euler's number to about seven digits only, so std::exp could shift a truncated
  // factor by one.
  constexpr double e = 2.7182819843292236;
  switch (fog.mode) {
    case 1:
      f = 1.0 / std::pow(e, static_cast<double>(w) * fog.density_or_start);
      break;
    case 2: {
      const double d = static_cast<double>(w) * fog.density_or_start;
      f = 1.0 / std::pow(e, d * d);
      break;
    }
    case 3: {
      const double extent = static_cast<double>(fog.end) - fog.density_or_start;
      f = extent != 0 ? (fog.end - static_cast<double>(w)) / extent : 0.0;
      break;
    }
    default:
      return color;
  }
  if (!(f > 0)) f = 0;  // NaN as well
  // Both clamps must come before the integer conversion, which is undefined for values out of
  // range.
  if (f > 1) f = 1;
  const std::uint32_t factor = static_cast<std::uint32_t>(f * 255);
  return factor << 24 | (color & 0xFFFFFF);
}

void ReleaseEffectCameraTexture() { g_effect_camera.texture = nullptr; }

namespace {
CameraAnimation* g_camera_animation = nullptr;
}  // namespace

// Created on first use and kept afterwards; resets empty it in place, so references stay valid.
// Creation takes no lock.
CameraAnimation& GetCameraAnimation() {
  if (!g_camera_animation) g_camera_animation = new CameraAnimation();
  return *g_camera_animation;
}

void CameraAnimation::RemoveUser() {
  // Never below 0: a user gone twice (or one never added) leaves the path
  // and its keys alone.
  if (users <= 0) return;
  if (--users != 0) return;
  keys.clear();
  key_times.clear();
  span = 0;
  duration = 0;
  elapsed = 0;
}

// Writes only the current key, and leaves it alone when there are no keys. Components mix as plain
// numbers without angle wrapping, so yaws 3.0 and -3.0 pass through 0.
void CameraAnimation::Interpolate(double t) {
  if (keys.empty()) return;
  auto mix = [this](const CameraKey& a, const CameraKey& b, double f) {
    for (std::size_t i = 0; i < current.size(); ++i) current[i] = static_cast<float>(a[i] + (b[i] - a[i]) * f);
  };
  if (t >= 1 || span == 0) {
    current = keys.back();
  } else if (t <= 0 || keys.size() == 1) {
    current = keys.front();
  } else if (keys.size() == 2) {
    // Two keys span the whole of 0 to 1; their key times are not read.
    mix(keys[0], keys[1], t);
  } else {
    const std::size_t n = std::min(keys.size(), key_times.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // The half-open test means the divisor below is above 0 even with duplicate times. With
      // times 0, 0.25 and 1, t = 0.5 mixes the last two keys by 0.25 / 0.75.
      if (key_times[i] <= t && t < key_times[i + 1]) {
        mix(keys[i], keys[i + 1], (t - key_times[i]) / (key_times[i + 1] - key_times[i]));
        return;
      }
    }
    current = keys.back();
  }
}

void AdvanceCameraAnimation(double dt) {
  CameraAnimation& animation = GetCameraAnimation();
  if (animation.duration == 0) return;
  animation.elapsed += dt;
  double t = animation.elapsed / animation.duration;
  if (animation.curve) t = animation.curve(t);
  animation.Interpolate(t);
  // The eased value decides the end, so a curve reaching 1 early stops the move there. Duration 0
  // marks it idle, while the current key stays for ApplyCameraAnimation to hold.
  if (t >= 1) animation.duration = 0;
}

void ApplyCameraAnimation() {
  CameraAnimation& animation = GetCameraAnimation();
  D3DApplication* app = g_D3DApplication;
  if (animation.users == 0 || animation.keys.empty() || !app) return;
  const CameraKey& k = animation.current;
  const D3DXVECTOR3 target(k[0], k[1], k[2]);
  const D3DXVECTOR3 up(k[6], k[7], k[8]);
  D3DXMATRIX back, pitch, yaw, to_target, m;
  // Row vectors apply the matrices left to right: step back, pitch, yaw, then move to the target.
  // Distance 10 with no angles puts the eye 10 behind the target on z; a positive pitch raises it.
  D3DXMatrixTranslation(&back, 0, 0, -k[12]);
  D3DXMatrixRotationX(&pitch, k[10]);
  D3DXMatrixRotationY(&yaw, k[9]);
  D3DXMatrixTranslation(&to_target, target.x, target.y, target.z);
  D3DXMatrixMultiply(&m, &back, &pitch);
  D3DXMatrixMultiply(&m, &m, &yaw);
  D3DXMatrixMultiply(&m, &m, &to_target);
  const D3DXVECTOR3 origin(0, 0, 0);
  D3DXVECTOR3 eye;
  D3DXVec3TransformCoord(&eye, &origin, &m);
  app->SetCamera(&eye, &target, &up);
  // Only the orientation is read again; view_projection and pixels_per_unit wait for the next
  // UpdateEffectCamera.
  read_orientation(g_effect_camera, *app);
}

void ResetCameraAnimation() {
  CameraAnimation& animation = GetCameraAnimation();
  animation.keys.clear();
  animation.key_times.clear();
  animation.duration = 0;
  animation.elapsed = 0;
  animation.users = 0;
}
