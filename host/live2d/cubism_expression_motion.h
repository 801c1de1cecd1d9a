// An expression from a ".exp3.json" file: parameter values added to,
// multiplied into or written over the model's, played until replaced.
#pragma once

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_motion_queue.h"

namespace Live2D::Cubism::Framework {

class CubismExpressionMotion : public ACubismMotion {
 public:
  enum ExpressionBlendType : csmInt32 { Additive = 0, Multiply = 1, Overwrite = 2 };

  struct ExpressionParameter {
    CubismIdHandle ParameterId;
    ExpressionBlendType BlendType;
    csmFloat32 Value;
  };

  // The expression, or null (logged) when the bytes are no JSON object or a
  // parameter has no id or an unknown blend. A missing value counts 0 for
  // "Add" and "Overwrite" and 1 for "Multiply".
  static CubismExpressionMotion* Create(const csmByte* buffer, csmSizeInt size);

  const csmVector<ExpressionParameter>& GetExpressionParameters() const { return parameters_; }

 protected:
  void DoUpdateParameters(CubismModel* model, csmFloat32 userTimeSeconds, csmFloat32 weight,
                          CubismMotionQueueEntry* entry) override;

 private:
  csmVector<ExpressionParameter> parameters_;
};

}  // namespace Live2D::Cubism::Framework
