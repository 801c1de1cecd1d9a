// The program's breath: the head and body sway at the current motion's
// breath weight all the time, while "ParamBreath" itself moves only once
// the motion has ended, fading in over a second.
#pragma once

#include "host/live2d/cubism_breath.h"
#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismModel;

class BreathEx {
 public:
  using BreathParameterData = CubismBreath::BreathParameterData;

  BreathEx();
  virtual ~BreathEx() = default;

  void SetParameters(const csmVector<BreathParameterData>& parameters) { parameters_ = parameters; }
  const csmVector<BreathParameterData>& GetParameters() const { return parameters_; }
  // A motion started: the sway takes the motion's weight and the breath
  // parameter waits for the motion to end.
  void RestartFade(csmFloat32 weight);
  // The motions ended: the breath parameter fades in to the weight.
  void StartFade(csmFloat32 weight);
  void UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds);

  bool IsFading() const { return fading_; }
  csmFloat32 GetTargetWeight() const { return targetWeight_; }

 private:
  csmVector<BreathParameterData> parameters_;
  csmFloat32 currentTime_ = 0.0f;
  CubismIdHandle special_;
  bool fading_ = false;
  csmFloat32 targetWeight_ = 1.0f;
  csmFloat32 fadeDuration_ = 0.0f;
  csmFloat32 fadeTime_ = 0.0f;
};

}  // namespace Live2D::Cubism::Framework
