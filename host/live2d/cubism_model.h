// A model's parameters and parts. The binary model file cannot be read here
// (its core is closed), so a parameter or part exists once something names
// it: the first look-up of an id makes it, a parameter at 0 and a part fully
// opaque. Values are not clamped, as the ranges live in the model file.
#pragma once

#include <unordered_map>

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismModel {
 public:
  // The index of a parameter, made on first use.
  csmInt32 GetParameterIndex(CubismIdHandle id);
  // The index, or -1 when nothing named it yet.
  csmInt32 FindParameterIndex(CubismIdHandle id) const;
  csmInt32 GetParameterCount() const { return static_cast<csmInt32>(values_.size()); }
  CubismIdHandle GetParameterId(csmInt32 index) const;

  csmFloat32 GetParameterValue(csmInt32 index) const;
  csmFloat32 GetParameterValue(CubismIdHandle id) { return GetParameterValue(GetParameterIndex(id)); }
  // value x weight + current x (1 - weight).
  void SetParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight = 1.0f);
  void SetParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight = 1.0f) {
    SetParameterValue(GetParameterIndex(id), value, weight);
  }
  // current + value x weight.
  void AddParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight = 1.0f);
  void AddParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight = 1.0f) {
    AddParameterValue(GetParameterIndex(id), value, weight);
  }
  // current x (1 + (value - 1) x weight).
  void MultiplyParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight = 1.0f);
  void MultiplyParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight = 1.0f) {
    MultiplyParameterValue(GetParameterIndex(id), value, weight);
  }

  csmInt32 GetPartIndex(CubismIdHandle id);
  csmInt32 GetPartCount() const { return static_cast<csmInt32>(partOpacities_.size()); }
  CubismIdHandle GetPartId(csmInt32 index) const;
  csmFloat32 GetPartOpacity(csmInt32 index) const;
  csmFloat32 GetPartOpacity(CubismIdHandle id) { return GetPartOpacity(GetPartIndex(id)); }
  void SetPartOpacity(csmInt32 index, csmFloat32 opacity);
  void SetPartOpacity(CubismIdHandle id, csmFloat32 opacity) { SetPartOpacity(GetPartIndex(id), opacity); }

  // The saved copy of the parameters: a frame starts from it and the
  // motions blend over it.
  void SaveParameters();
  void LoadParameters();
  // Drawables (the meshes and their vertices) come from the model file, which
  // cannot be read: no id names one.
  csmInt32 GetDrawableIndex(CubismIdHandle /*id*/) const { return -1; }

  // Nothing to evaluate without the core: drawables are not made.
  void Update() {}

 private:
  // The index of an id in one of the two lists, made with `initial` on
  // first use.
  static csmInt32 IndexOf(CubismIdHandle id, std::unordered_map<CubismIdHandle, csmInt32>& index,
                          csmVector<CubismIdHandle>& ids, csmVector<csmFloat32>& values, csmFloat32 initial);

  csmVector<CubismIdHandle> parameterIds_;
  csmVector<csmFloat32> values_;
  csmVector<csmFloat32> saved_;
  std::unordered_map<CubismIdHandle, csmInt32> parameterIndex_;
  csmVector<CubismIdHandle> partIds_;
  csmVector<csmFloat32> partOpacities_;
  std::unordered_map<CubismIdHandle, csmInt32> partIndex_;
};

}  // namespace Live2D::Cubism::Framework
