// Where a model looks: the face point follows the target set by the pointer
// with a bounded acceleration and speed, and eases in as it arrives, so a
// jump of the target turns the head smoothly.
#pragma once

#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismTargetPoint {
 public:
  void Set(csmFloat32 x, csmFloat32 y) { targetX_ = x, targetY_ = y; }
  void Update(csmFloat32 deltaTimeSeconds);
  csmFloat32 GetX() const { return faceX_; }
  csmFloat32 GetY() const { return faceY_; }
  // The point the face is heading for.
  csmFloat32 GetTargetX() const { return targetX_; }
  csmFloat32 GetTargetY() const { return targetY_; }

  // The fastest the face moves (units a second) and the time it takes to
  // reach that speed from rest.
  static constexpr csmFloat32 kMaxSpeed = 6.0f;
  static constexpr csmFloat32 kTimeToMaxSpeed = 0.15f;

 private:
  csmFloat32 faceX_ = 0.0f, faceY_ = 0.0f;
  csmFloat32 targetX_ = 0.0f, targetY_ = 0.0f;
  csmFloat32 velocityX_ = 0.0f, velocityY_ = 0.0f;
};

}  // namespace Live2D::Cubism::Framework
