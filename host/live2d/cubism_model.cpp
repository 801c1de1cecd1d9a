/*
 * Stores parameters and parts as parallel lists, with a map from id to position. The overloads
 * that take an id resolve it to an index through IndexOf, which creates missing entries, and then
 * use the indexed accessors here. Parameters also have a saved copy that must stay as long as the
 * live list; part opacities have none.
 */
#include "host/live2d/cubism_model.h"

namespace Live2D::Cubism::Framework {

namespace {

bool index_in_range(csmInt32 index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

}  // namespace

// Entries are only appended, so an index stays valid for the model's life. A null id is never
// stored and gives -1, which the accessors treat as out of range: reads give 0 or null and writes
// do nothing.
csmInt32 CubismModel::IndexOf(CubismIdHandle id, std::unordered_map<CubismIdHandle, csmInt32>& index,
                              csmVector<CubismIdHandle>& ids, csmVector<csmFloat32>& values, csmFloat32 initial) {
  const auto found = index.find(id);
  if (found != index.end()) return found->second;
  if (!id) return -1;
  const auto at = static_cast<csmInt32>(values.size());
  ids.push_back(id);
  values.push_back(initial);
  index.emplace(id, at);
  return at;
}

csmInt32 CubismModel::GetParameterIndex(CubismIdHandle id) {
  const csmInt32 index = IndexOf(id, parameterIndex_, parameterIds_, values_, 0.0f);
  // A new parameter is saved at its start value.
  if (index >= 0 && saved_.size() < values_.size()) saved_.push_back(0.0f);
  return index;
}

// Unlike GetParameterIndex, this leaves the model unchanged.
csmInt32 CubismModel::FindParameterIndex(CubismIdHandle id) const {
  const auto found = parameterIndex_.find(id);
  return found == parameterIndex_.end() ? -1 : found->second;
}

CubismIdHandle CubismModel::GetParameterId(csmInt32 index) const {
  return index_in_range(index, parameterIds_.size()) ? parameterIds_[static_cast<std::size_t>(index)] : nullptr;
}

csmFloat32 CubismModel::GetParameterValue(csmInt32 index) const {
  return index_in_range(index, values_.size()) ? values_[static_cast<std::size_t>(index)] : 0.0f;
}

void CubismModel::SetParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight) {
  if (!index_in_range(index, values_.size())) return;
  csmFloat32& v = values_[static_cast<std::size_t>(index)];
  // From 10 towards 20 at weight 0.25 gives 12.5. Full weight writes the value outright, so an old
  // NaN or infinity does not carry over.
  v = weight == 1.0f ? value : v * (1.0f - weight) + value * weight;
}

void CubismModel::AddParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight) {
  if (!index_in_range(index, values_.size())) return;
  values_[static_cast<std::size_t>(index)] += value * weight;
}

void CubismModel::MultiplyParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight) {
  if (!index_in_range(index, values_.size())) return;
  // The weight fades the factor towards 1: value 3 at weight 0.5 multiplies by 2, and weight 0
  // changes nothing.
  values_[static_cast<std::size_t>(index)] *= 1.0f + (value - 1.0f) * weight;
}

csmInt32 CubismModel::GetPartIndex(CubismIdHandle id) {
  return IndexOf(id, partIndex_, partIds_, partOpacities_, 1.0f);
}

CubismIdHandle CubismModel::GetPartId(csmInt32 index) const {
  return index_in_range(index, partIds_.size()) ? partIds_[static_cast<std::size_t>(index)] : nullptr;
}

csmFloat32 CubismModel::GetPartOpacity(csmInt32 index) const {
  // An index out of range reads as 0, although a newly made part starts at 1.
  return index_in_range(index, partOpacities_.size()) ? partOpacities_[static_cast<std::size_t>(index)] : 0.0f;
}

void CubismModel::SetPartOpacity(csmInt32 index, csmFloat32 opacity) {
  if (index_in_range(index, partOpacities_.size())) partOpacities_[static_cast<std::size_t>(index)] = opacity;
}

void CubismModel::SaveParameters() { saved_ = values_; }

// Drops every change since the last save; a parameter first named after that save returns to 0.
void CubismModel::LoadParameters() { values_ = saved_; }

}  // namespace Live2D::Cubism::Framework
