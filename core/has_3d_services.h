// What the 3D holder asks of the effect system, which sits above the scene
// cores: start-up installs the effect system's service
// (InstallEffectServices). Until then the neutral bodies answer (no effects
// to update, draw or destroy), so a holder works in a program part or a
// test without the effect system.
#pragma once

#include "base/installed.h"

namespace ostrel::core {

class has_3d_services_t {
 public:
  virtual ~has_3d_services_t() = default;
  virtual void UpdateEffectsFwd(double dt) { (void)dt; }
  // The effect camera with the billboard layers, and the live light effects
  // on the device: every scene that steps or draws effects needs both.
  virtual void UpdateEffectCamera() {}
  virtual void DrawEffectLayer(int layer) { (void)layer; }  // -1: the screen layer
  virtual void DestroyAllEffects() {}                       // when the holder ends
};

inline installed_t<has_3d_services_t>& has_3d_services_slot() {
  static installed_t<has_3d_services_t> slot;
  return slot;
}
// The installed effect services, or the neutral ones.
inline has_3d_services_t& has_3d_services() { return has_3d_services_slot().get(); }

}  // namespace ostrel::core
