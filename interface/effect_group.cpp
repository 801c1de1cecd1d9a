/*
 * Sets the global spawn flag to 1 or 0 for a scope's lifetime, saving the value found so that
 * nested scopes unwind correctly, and runs one effect update of zero length.
 */
#include "interface/effect_group.h"

#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"

namespace ostrel::Interface {

battle_group_scope_t::battle_group_scope_t(bool battle) : saved_(EffectSpawnGroup2) {
  EffectSpawnGroup2 = battle ? 1 : 0;
}

battle_group_scope_t::~battle_group_scope_t() { EffectSpawnGroup2 = saved_; }

void first_effect_update() {
  UpdateEffectCamera();
  ApplyEffectLights();
  UpdateEffectsFwd(0.0);
  ClearEffectCameraChanged();
}

}  // namespace ostrel::Interface
