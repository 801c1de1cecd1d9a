// The elemental numbers 351 to 400.
#include "effect/kit/effect_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"

namespace {

// The railgun, left to the table.
CEffect* effect_384(const EffectRequest& r) {
  SpawnRailgun(r);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers351To400() {
  static constexpr EffectCaseRow kCases[] = {{384, effect_384}};
  SetEffectCases(kCases);
}
