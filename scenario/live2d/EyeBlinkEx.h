// The program's eye blink: it blinks only between motions, scaled by how
// open each eye was when the last motion ended.
#pragma once

#include "host/live2d/cubism_eye_blink.h"

namespace Live2D::Cubism::Framework {

class EyeBlinkEx : public CubismEyeBlink {
 public:
  // The interval random value comes from the program's rand() sequence.
  explicit EyeBlinkEx(const csmVector<CubismIdHandle>& parameterIds);
  ~EyeBlinkEx() override = default;

  // Switched off by every motion start, on again when motions have ended.
  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  // Takes each eye parameter's current value as its open level.
  void TakeOpenLevels(CubismModel* model);
  const csmVector<csmFloat32>& GetOpenLevels() const { return openLevels_; }
  // Advances the blink and sets each eye parameter to the openness times
  // its open level.
  void UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds) override;

 private:
  csmVector<csmFloat32> openLevels_;
  bool active_ = true;
};

}  // namespace Live2D::Cubism::Framework
