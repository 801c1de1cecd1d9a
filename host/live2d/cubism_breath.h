// Breathing: parameters swaying on sine waves of their own cycles, added
// over whatever the motions set.
#pragma once

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismModel;

class CubismBreath {
 public:
  struct BreathParameterData {
    CubismIdHandle ParameterId;
    csmFloat32 Offset;
    csmFloat32 Peak;
    csmFloat32 Cycle;  // seconds
    csmFloat32 Weight;
  };

  static CubismBreath* Create();
  static void Delete(CubismBreath* breath);
  virtual ~CubismBreath() = default;

  void SetParameters(const csmVector<BreathParameterData>& parameters) { parameters_ = parameters; }
  const csmVector<BreathParameterData>& GetParameters() const { return parameters_; }
  // Adds offset + peak x sin(2 pi t / cycle) at each parameter's weight.
  void UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds);

 private:
  csmVector<BreathParameterData> parameters_;
  csmFloat32 currentTime_ = 0.0f;
};

}  // namespace Live2D::Cubism::Framework
