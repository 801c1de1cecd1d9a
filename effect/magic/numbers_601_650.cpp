// The elemental numbers 601 to 650.
#include "effect/kit/effect_cases.h"
#include "effect/magic/impacts.h"
#include "effect/magic/magic_cases.h"
#include "effect/magic/magic_numbers.h"

namespace {

CEffect* effect_617(const EffectRequest& r) {
  SpawnFlameHitRings(r.position, r.scale);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers601To650() {
  static constexpr EffectCaseRow kCases[] = {
      {601, ElementalArcArrow},
      {617, effect_617},
      {641, ElementalUpperHitRings},
  };
  SetEffectCases(kCases);
}
