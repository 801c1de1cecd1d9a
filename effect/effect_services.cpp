/*
 * Connects the 3D holders to the effect system: the installed object forwards their update,
 * camera, drawing and teardown calls to the global effect functions. Its update passes on
 * g_EffectMode, and a mode other than -1 works by swapping two globals for the length of one
 * update.
 */
#include "effect/effect_services.h"

#include <memory>

#include "core/has_3d.h"
#include "core/has_3d_services.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"

namespace {
// The holder's screen layer (-1) is the effects' layer 8.
constexpr int kHolderScreenLayer = 8;
}  // namespace

bool UpdateEffectsInMode(double dt, std::int32_t mode) {
  if (mode == -1) return UpdateEffectsFwd(dt);
  const std::uint32_t saved_mask = EffectUpdateMask;
  const std::uint8_t saved_group = EffectSpawnGroup2;
  EffectUpdateMask = static_cast<std::uint32_t>(mode);
  EffectSpawnGroup2 = 1;
  UpdateEffectsFwd(dt);
  // Both values go back before returning, so later spawns and updates do not inherit this mode.
  EffectUpdateMask = saved_mask;
  EffectSpawnGroup2 = saved_group;
  return true;
}

namespace {

// The effect system as the 3D holders reach it.
class effect_services_t final : public ostrel::core::has_3d_services_t {
 public:
  void UpdateEffectsFwd(double dt) override { UpdateEffectsInMode(dt, g_EffectMode); }
  void UpdateEffectCamera() override {
    ::UpdateEffectCamera();
    ApplyEffectLights();
  }
  void DrawEffectLayer(int layer) override { ::DrawEffectLayer(layer < 0 ? kHolderScreenLayer : layer, 0xFFFFFFFF); }
  // The leading :: is needed: the plain name would call this override again without end.
  void DestroyAllEffects() override { ::DestroyAllEffects(); }
};

}  // namespace

void InstallEffectServices() { ostrel::core::has_3d_services_slot().install(std::make_shared<effect_services_t>()); }
