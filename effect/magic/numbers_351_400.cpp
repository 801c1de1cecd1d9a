// The elemental numbers 351 to 400.
#include "effect/kit/effect_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"
#include "effect/magic/fire_rain.h"

namespace {

// The railgun, left to the table.
CEffect* effect_384(const EffectRequest& r) {
  SpawnRailgun(r);
  return nullptr;
}

// The fire rain, which runs by itself.
CEffect* effect_382(const EffectRequest& r) {
  SpawnSpecialFire(r);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers351To400() {
  static constexpr EffectCaseRow kCases[] = {
      {382, effect_382},
      {384, effect_384},
  };
  SetEffectCases(kCases);
}
