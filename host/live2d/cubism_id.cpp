/*
 * Interns names: each record sits in its own heap block, so handles survive rehashing.
 */
#include "host/live2d/cubism_id.h"

namespace Live2D::Cubism::Framework {

CubismIdHandle CubismIdManager::GetId(const csmString& name) {
  auto& slot = ids_[name];
  if (!slot) slot = std::make_unique<CubismId>(name);
  return slot.get();
}

}  // namespace Live2D::Cubism::Framework
