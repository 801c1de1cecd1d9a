/*
 * Advances a breathing clock and adds the configured sine waves to a model's parameters; the clock
 * moves on even when no model is given.
 */
#include "host/live2d/cubism_breath.h"

#include <cmath>

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_model.h"

namespace Live2D::Cubism::Framework {

CubismBreath* CubismBreath::Create() { return CubismNew<CubismBreath>(); }

void CubismBreath::Delete(CubismBreath* breath) { CubismDelete(breath); }

void CubismBreath::UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds) {
  currentTime_ += deltaTimeSeconds;
  if (!model) return;
  const csmFloat32 phase = currentTime_ * 2.0f * 3.14159f;
  for (const BreathParameterData& p : parameters_) {
    // A cycle of zero would divide by zero, so that parameter is skipped.
    if (p.Cycle == 0.0f) continue;
    model->AddParameterValue(p.ParameterId, p.Offset + p.Peak * std::sin(phase / p.Cycle), p.Weight);
  }
}

}  // namespace Live2D::Cubism::Framework
