// The elemental numbers 401 to 450.
#include "effect/kit/effect_cases.h"
#include "effect/kit/enchant.h"
#include "effect/magic/magic_numbers.h"

namespace {

CEffect* effect_407(const EffectRequest& r) {
  SpawnConcentrateRings(r.position, r.variant);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers401To450() {
  static constexpr EffectCaseRow kCases[] = {
      {407, effect_407},
  };
  SetEffectCases(kCases);
}
