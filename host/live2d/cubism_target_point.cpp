/*
 * Steps a point towards its target once per Update, steering the velocity within an acceleration
 * limit. Position and velocity carry over between calls, so a new target bends the motion under
 * way.
 */
#include "host/live2d/cubism_target_point.h"

#include <algorithm>
#include <cmath>

namespace Live2D::Cubism::Framework {

void CubismTargetPoint::Update(csmFloat32 deltaTimeSeconds) {
  // Written as a negation so that a NaN time is turned away too.
  if (!(deltaTimeSeconds > 0.0f)) return;
  const csmFloat32 dx = targetX_ - faceX_, dy = targetY_ - faceY_;
  const csmFloat32 distance = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(distance)) return;
  const csmFloat32 accel = kMaxSpeed / kTimeToMaxSpeed;
  // Snapping here also keeps the division by distance below away from zero.
  if (distance < 1e-4f) {
    faceX_ = targetX_, faceY_ = targetY_;
    velocityX_ = velocityY_ = 0.0f;
    return;
  }
  // The speed that still stops at the target, at most the top speed.
  const csmFloat32 wanted = std::min(kMaxSpeed, std::sqrt(2.0f * accel * distance));
  const csmFloat32 wantX = dx / distance * wanted, wantY = dy / distance * wanted;
  csmFloat32 changeX = wantX - velocityX_, changeY = wantY - velocityY_;
  const csmFloat32 change = std::sqrt(changeX * changeX + changeY * changeY);
  // The limit is 6 / 0.15 = 40 units per second squared, so a step of 0.05 seconds changes the
  // velocity by 2 at most.
  const csmFloat32 most = accel * deltaTimeSeconds;
  if (change > most) changeX *= most / change, changeY *= most / change;
  velocityX_ += changeX, velocityY_ += changeY;
  const csmFloat32 stepX = velocityX_ * deltaTimeSeconds, stepY = velocityY_ * deltaTimeSeconds;
  // A step as long as the remaining way would overshoot, so the point lands on the target and
  // stops.
  if (stepX * stepX + stepY * stepY >= distance * distance) {
    faceX_ = targetX_, faceY_ = targetY_;
    velocityX_ = velocityY_ = 0.0f;
    return;
  }
  faceX_ += stepX, faceY_ += stepY;
}

}  // namespace Live2D::Cubism::Framework
