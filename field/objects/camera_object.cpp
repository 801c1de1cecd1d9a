/*
 * Converts between the camera's orbit values and an eye position, and exchanges those values with
 * g_FieldSetting. Update eases the field's camera toward this object, while ResetToField copies
 * the field's values in at once. CaptureSettings takes its snapshot from the field, but
 * RestoreSettings writes it into this object, so the field sees it only through a later Update.
 */
#include "field/objects/camera_object.h"

#include <algorithm>
#include <cmath>

#include "field/field_camera.h"
#include "field/field_definition.h"

namespace pashen {

namespace {

// The field camera eases in steps of a 60th of a second.
constexpr double kFollowUnit = 1.0 / 60.0;

}  // namespace

CCameraObj::CCameraObj() : CObject(kCameraObjectKind) {}
CCameraObj::~CCameraObj() = default;

// The order of the products matters: back along z, tilt, turn, then move to the pivot. With
// distance 10, both angles 0 and the pivot at the origin, the eye is (0, 0, -10).
const D3DXVECTOR3& CCameraObj::GetEyePosition() const {
  static D3DXVECTOR3 eye;
  D3DXMATRIX back, pitch, yaw, move, m;
  D3DXMatrixTranslation(&back, 0.0f, 0.0f, -GetDistance());
  D3DXMatrixRotationX(&pitch, m_Rotation.x);
  D3DXMatrixRotationY(&yaw, m_Rotation.y);
  D3DXMatrixTranslation(&move, m_Pivot.x, m_Pivot.y, m_Pivot.z);
  D3DXMatrixMultiply(&m, &back, &pitch);
  D3DXMatrixMultiply(&m, &m, &yaw);
  D3DXMatrixMultiply(&m, &m, &move);
  const D3DXVECTOR3 origin(0, 0, 0);
  D3DXVec3TransformCoord(&eye, &origin, &m);
  return eye;
}

void CCameraObj::SetEyePosition(const D3DXVECTOR3& eye) {
  const D3DXVECTOR3 d = GetTarget() - eye;
  const float length = D3DXVec3Length(&d);
  SetDistance(length);
  // An eye on the target has no direction: the angles stay.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  // Rounding can push the ratio just past 1, where asin gives NaN, hence the clamp. An eye
  // straight above the target has ratio 1, so elevation pi/2, and atan2(0, 0) gives azimuth 0.
  const float elevation = std::asin(std::clamp(-d.y / length, -1.0f, 1.0f));
  const float azimuth = std::atan2(d.x, d.z);
  SetRotationYawPitchRoll(azimuth, elevation, 0.0f);
}

void CCameraObj::Update(double dt) {
  if (!IsActive()) return;
  SFieldSetting& s = g_FieldSetting;
  const D3DXVECTOR4& speeds = GetFollowSpeeds();
  // One speed serves x, y and z, so the way back reads entry 0 and skips 1 and 2.
  s.cameraSpeed[0] = s.cameraSpeed[1] = s.cameraSpeed[2] = speeds.x;
  s.cameraSpeed[3] = speeds.y;
  s.cameraSpeed[4] = speeds.z;
  s.cameraSpeed[5] = speeds.w;
  const D3DXVECTOR3 target = GetTarget() + m_TargetOffset;
  FollowFieldCamera(&s, {target.x, target.y, target.z, GetAzimuth(), GetElevation(), GetDistance()}, dt,
                    kFollowUnit);
}

void CCameraObj::ResetToField() {
  const SFieldSetting& s = g_FieldSetting;
  SetTarget(s.cameraTarget.x, s.cameraTarget.y, s.cameraTarget.z);
  SetRotationYawPitchRoll(s.azimuth, s.elevation, 0.0f);
  SetDistance(s.distance);
  SetFollowSpeeds(s.cameraSpeed[0], s.cameraSpeed[3], s.cameraSpeed[4], s.cameraSpeed[5]);
}

void CCameraObj::CaptureSettings() {
  const SFieldSetting& s = g_FieldSetting;
  const float camera[6] = {s.cameraTarget.x, s.cameraTarget.y, s.cameraTarget.z, s.azimuth, s.elevation, s.distance};
  for (int i = 0; i < 6; ++i) {
    m_CapturedCamera[i] = camera[i];
    m_CapturedSpeeds[i] = s.cameraSpeed[i];
  }
}

// Without an earlier CaptureSettings the stored values are zeros.
void CCameraObj::RestoreSettings() {
  SetTarget(m_CapturedCamera[0], m_CapturedCamera[1], m_CapturedCamera[2]);
  SetRotationYawPitchRoll(m_CapturedCamera[3], m_CapturedCamera[4], 0.0f);
  SetDistance(m_CapturedCamera[5]);
  SetFollowSpeeds(m_CapturedSpeeds[0], m_CapturedSpeeds[3], m_CapturedSpeeds[4], m_CapturedSpeeds[5]);
}

std::shared_ptr<CCameraObj> CreateCamera() {
  auto camera = std::make_shared<CCameraObj>();
  SceneObjects().push_back(camera);
  return camera;
}

}  // namespace pashen
