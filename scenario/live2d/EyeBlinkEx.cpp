/*
 * Blinks each eye as a fraction of its own open level: TakeOpenLevels stores one level per
 * parameter, in parameter order, and UpdateParameters multiplies the common blink value by it.
 */
#include "scenario/live2d/EyeBlinkEx.h"

#include "base/crt_random.h"
#include "host/live2d/cubism_model.h"

namespace Live2D::Cubism::Framework {

namespace {

csmFloat32 crt_random_unit() { return static_cast<csmFloat32>(ostrel::crt_random().next()) / 32767.0f; }

}  // namespace

EyeBlinkEx::EyeBlinkEx(const csmVector<CubismIdHandle>& parameterIds) : CubismEyeBlink(parameterIds) {
  SetRandom(crt_random_unit);
}

void EyeBlinkEx::TakeOpenLevels(CubismModel* model) {
  openLevels_.clear();
  if (!model) return;
  for (CubismIdHandle id : parameterIds_) openLevels_.push_back(model->GetParameterValue(id));
}

void EyeBlinkEx::UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds) {
  const csmFloat32 value = Advance(deltaTimeSeconds);
  if (!model) return;
  for (std::size_t i = 0; i < parameterIds_.size(); ++i) {
    // Until TakeOpenLevels has run, 1.0 stands in. A level of 0.8 with the blink at 0.5 sets 0.4.
    const csmFloat32 level = i < openLevels_.size() ? openLevels_[i] : 1.0f;
    model->SetParameterValue(parameterIds_[i], value * level, 1.0f);
  }
}

}  // namespace Live2D::Cubism::Framework
