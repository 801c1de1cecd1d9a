/*
 * Adds a sine wave to each registered model parameter. The ParamBreath parameter joins in only
 * after StartFade, its weight growing over one second, while the others take the target weight at
 * once.
 */
#include "scenario/live2d/BreathEx.h"

#include <algorithm>
#include <cmath>

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_model.h"

namespace Live2D::Cubism::Framework {

BreathEx::BreathEx() : special_(CubismFramework::GetIdManager()->GetId("ParamBreath")) {}

void BreathEx::RestartFade(csmFloat32 weight) {
  fading_ = false;
  targetWeight_ = weight;
  fadeDuration_ = 1.0f;
  fadeTime_ = 0.0f;
}

void BreathEx::StartFade(csmFloat32 weight) {
  fading_ = true;
  targetWeight_ = weight;
  fadeDuration_ = 1.0f;
  fadeTime_ = 0.0f;
}

void BreathEx::UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds) {
  currentTime_ += deltaTimeSeconds;
  csmFloat32 fadeWeight = 0.0f;
  if (fading_) {
    fadeTime_ = std::min(fadeDuration_, fadeTime_ + deltaTimeSeconds);
    fadeWeight = fadeDuration_ > 0.0f ? fadeTime_ / fadeDuration_ * targetWeight_ : targetWeight_;
  }
  // The clock and the fade have already advanced, so they keep time even without a model.
  if (!model) return;
  const csmFloat32 phase = 2.0f * currentTime_ * 3.14159f;
  for (const BreathParameterData& p : parameters_) {
    csmFloat32 weight;
    if (p.ParameterId == special_) {
      if (!fading_) continue;
      weight = fadeWeight * p.Weight;
    } else {
      weight = p.Weight * targetWeight_;
    }
    // Cycle is the wave's period in seconds: with 4, the sine peaks after one second.
    model->AddParameterValue(p.ParameterId, p.Offset + p.Peak * std::sin(phase / p.Cycle), weight);
  }
}

}  // namespace Live2D::Cubism::Framework
