// The scene's orbit camera: a target point, an azimuth, an elevation and a
// distance, with follow speeds and the tag of an object to follow. Its values
// are mirrored to and from the camera of the program-wide field definition,
// which is what the field renderer uses. The base members carry them: the
// pivot is the target, rotation y the azimuth and x the elevation, scale z
// the distance, the colour the four follow speeds, user value 0 the mode.
#pragma once

#include <memory>

#include "field/objects/scene_object.h"

namespace pashen {

class CCameraObj : public CObject {
 public:
  CCameraObj();
  ~CCameraObj() override;

  void Release() override {}
  // The position of a camera is its eye.
  void SetPosition(float x, float y, float z) override { SetEyePosition(x, y, z); }
  void SetPosition(const D3DXVECTOR3& position) override { SetEyePosition(position); }
  const D3DXVECTOR3& GetPosition() const override { return GetEyePosition(); }
  // Eases the field definition's camera toward this one (a camera driven by
  // keys).
  void Update(double dt) override;
  void Draw(int pass, int layer) override {}
  void CaptureSettings() override;
  void RestoreSettings() override;
  const char* TypeName() const override { return "pashen::CCameraObj"; }

  virtual void SetMode(int tag) { SetUserValue(0, tag); }
  virtual int GetMode() const { return GetUserValue(0); }
  virtual void SetEyePosition(float x, float y, float z) { SetEyePosition(D3DXVECTOR3(x, y, z)); }
  // Keeps the target: the distance, elevation and azimuth that put the eye
  // there.
  virtual void SetEyePosition(const D3DXVECTOR3& eye);
  virtual void SetTarget(float x, float y, float z) { SetTarget(D3DXVECTOR3(x, y, z)); }
  virtual void SetTarget(const D3DXVECTOR3& target) { SetPivot(target); }
  virtual void SetDistance(float distance) { SetScale(m_Scale.x, m_Scale.y, distance); }
  virtual void SetFollowSpeeds(float position, float azimuth, float elevation, float distance) {
    SetFollowSpeeds(D3DXVECTOR4(position, azimuth, elevation, distance));
  }
  virtual void SetFollowSpeeds(const D3DXVECTOR4& speeds) { SetColor(speeds); }
  // The eye orbiting the target; one program-wide vector that the next call
  // overwrites.
  virtual const D3DXVECTOR3& GetEyePosition() const;
  virtual const D3DXVECTOR3& GetTarget() const { return GetPivot(); }
  virtual const float& GetDistance() const { return m_Scale.z; }
  virtual const D3DXVECTOR4& GetFollowSpeeds() const { return GetColor(); }
  virtual void SetTargetOffset(float x, float y, float z) { SetTargetOffset(D3DXVECTOR3(x, y, z)); }
  virtual void SetTargetOffset(const D3DXVECTOR3& offset) { m_TargetOffset = offset; }
  virtual const D3DXVECTOR3& GetTargetOffset() const { return m_TargetOffset; }
  // Takes the field definition's camera and follow speeds.
  virtual void ResetToField();

  float GetAzimuth() const { return m_Rotation.y; }
  float GetElevation() const { return m_Rotation.x; }

 private:
  float m_CapturedCamera[6] = {};  // target x, y, z, azimuth, elevation, distance
  float m_CapturedSpeeds[6] = {};  // position x, y, z, azimuth, elevation, distance
  D3DXVECTOR3 m_TargetOffset{0, 0, 0};
};

// A camera (kind 6, scale 1) appended to SceneObjects.
std::shared_ptr<CCameraObj> CreateCamera();

}  // namespace pashen
