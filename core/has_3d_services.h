// What the 3D holder asks of the effect system, which sits above the scene
// cores: start-up fills every entry (InstallEffectServices). Until then each
// entry holds its neutral body (no effects to update, draw or destroy), so a
// holder works in a program part or a test without the effect system.
#pragma once

#include <functional>

namespace ostrel::core {

struct has_3d_services_t {
  std::function<void(double dt)> UpdateEffectsFwd;
  // The effect camera with the billboard layers, and the live light effects
  // on the device: every scene that steps or draws effects needs both.
  std::function<void()> UpdateEffectCamera;
  std::function<void(int layer)> DrawEffectLayer;  // -1: the screen layer
  std::function<void()> DestroyAllEffects;         // when the holder ends
};
// The program-wide table (restored to the neutral bodies after each test).
has_3d_services_t& has_3d_services();
// Logs one line per entry start-up left empty or neutral; their count.
int report_empty(const has_3d_services_t& services);

}  // namespace ostrel::core
