#include "field/field_camera.h"

#include <cmath>

#include "core/util/helpers.h"
#include "field/field_definition.h"
#include "platform/d3d/d3d_application.h"

namespace {

// One eased component: a speed of 1 or less snaps it; a faster follow covers
// 1 / (speed / r + 1) of the way per call, r being the elapsed frames.
bool Ease(float& current, float target, float speed, double elapsed, double r) {
  if (speed <= 1.0f) {
    current = target;
    return false;
  }
  if (elapsed > 0.0)
    current = static_cast<float>(current + (static_cast<double>(target) - current) / (speed / r + 1.0));
  return std::fabs(target - current) > 0.01f;
}

// False when the step cannot be used: a unit of 0 snaps at once, and so does
// a time that is not a finite number, rather than spreading a NaN through the
// camera for every later frame.
bool FrameRatio(double elapsed, double unit, double& r) {
  if (unit == 0.0) return false;
  r = elapsed / unit;
  return std::isfinite(r);
}

}  // namespace

bool FollowFieldCamera(SFieldSetting* s, const SFieldCameraTarget& t, double elapsed, double unit) {
  double r = 0.0;
  if (!FrameRatio(elapsed, unit, r)) {
    s->cameraTarget = {t.x, t.y, t.z};
    s->azimuth = t.azimuth;
    s->elevation = t.elevation;
    s->distance = t.distance;
    return false;
  }
  const float* speed = s->cameraSpeed;
  bool moving = false;
  moving |= Ease(s->cameraTarget.x, t.x, speed[0], elapsed, r);
  moving |= Ease(s->cameraTarget.z, t.z, speed[2], elapsed, r);
  moving |= Ease(s->cameraTarget.y, t.y, speed[1], elapsed, r);
  moving |= Ease(s->azimuth, t.azimuth, speed[3], elapsed, r);
  moving |= Ease(s->elevation, t.elevation, speed[4], elapsed, r);
  moving |= Ease(s->distance, t.distance, speed[5], elapsed, r);
  return moving;
}

bool FollowFieldPerspective(SFieldSetting* s, double elapsed, double unit, const SFieldPerspectiveTarget& t) {
  double r = 0.0;
  if (!FrameRatio(elapsed, unit, r)) {
    s->fieldOfView = t.fieldOfView;
    s->aspect = t.aspect;
    s->nearPlane = t.nearPlane;
    s->farPlane = t.farPlane;
    return false;
  }
  const float* speed = s->perspectiveSpeed;
  bool moving = false;
  moving |= Ease(s->fieldOfView, t.fieldOfView, speed[0], elapsed, r);
  moving |= Ease(s->aspect, t.aspect, speed[1], elapsed, r);
  moving |= Ease(s->nearPlane, t.nearPlane, speed[2], elapsed, r);
  moving |= Ease(s->farPlane, t.farPlane, speed[3], elapsed, r);
  return moving;
}

HRESULT SetFieldCamera(const SFieldSetting* s) {
  if (!g_D3DApplication) return E_FAIL;
  D3DXMATRIX m, step;
  D3DXMatrixTranslation(&m, 0.0f, 0.0f, -s->distance);
  D3DXMatrixRotationX(&step, s->elevation);
  D3DXMatrixMultiply(&m, &m, &step);
  D3DXMatrixRotationY(&step, s->azimuth);
  D3DXMatrixMultiply(&m, &m, &step);
  D3DXMatrixTranslation(&step, s->cameraTarget.x, s->cameraTarget.y, s->cameraTarget.z);
  D3DXMatrixMultiply(&m, &m, &step);
  const D3DXVECTOR3 eye(m._41, m._42, m._43);
  D3DXVECTOR3 lookAt = D3DXVECTOR3(s->cameraTarget) + D3DXVECTOR3(s->cameraOffset);
  if (s->cameraShake != 0.0f) {
    // One draw per statement, x then y then z, so a seeded run shakes alike.
    const float w = std::fabs(s->cameraShake);
    lookAt.x += ostrel::random_real(-w, w);
    lookAt.y += ostrel::random_real(-w, w);
    lookAt.z += ostrel::random_real(-w, w);
  }
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  return g_D3DApplication->SetCamera(&eye, &lookAt, &up);
}
