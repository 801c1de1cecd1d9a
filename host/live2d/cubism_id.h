// Parameter, part and drawable ids: one record per name for the whole run,
// so ids compare by address.
#pragma once

#include <memory>
#include <unordered_map>

#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismId {
 public:
  explicit CubismId(csmString name) : name_(std::move(name)) {}
  const csmString& GetString() const { return name_; }

 private:
  csmString name_;
};

using CubismIdHandle = const CubismId*;

class CubismIdManager {
 public:
  // The id of a name, made on first use; never null.
  CubismIdHandle GetId(const csmString& name);
  CubismIdHandle GetId(const csmChar* name) { return GetId(csmString(name ? name : "")); }
  bool IsExist(const csmString& name) const { return ids_.count(name) != 0; }

 private:
  std::unordered_map<csmString, std::unique_ptr<CubismId>> ids_;
};

}  // namespace Live2D::Cubism::Framework
