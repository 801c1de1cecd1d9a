// Physics from a ".physics3.json" file. The file is read and checked (its
// settings, inputs, outputs and vertices against the counts of its header),
// but nothing is simulated: hair and cloth do not sway, as the pendulums
// drive drawables that are never drawn here.
#pragma once

#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismModel;

class CubismPhysics {
 public:
  // The physics, or null (logged) when the file does not check out.
  static CubismPhysics* Create(const csmByte* buffer, csmSizeInt size);
  static void Delete(CubismPhysics* physics);

  // Does nothing (see above).
  void Evaluate(CubismModel* model, csmFloat32 deltaTimeSeconds);

  csmInt32 GetSettingCount() const { return settings_; }
  csmInt32 GetInputCount() const { return inputs_; }
  csmInt32 GetOutputCount() const { return outputs_; }
  csmInt32 GetVertexCount() const { return vertices_; }

 private:
  csmInt32 settings_ = 0, inputs_ = 0, outputs_ = 0, vertices_ = 0;
};

}  // namespace Live2D::Cubism::Framework
