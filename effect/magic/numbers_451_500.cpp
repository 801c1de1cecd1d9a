// The elemental numbers 451 to 500.
#include "effect/kit/effect_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"

namespace {

// The thunder ball flash at a fixed size.
CEffect* effect_488(const EffectRequest& r) {
  SpawnThunderBallFlash(r.position, 3.0f);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers451To500() {
  static constexpr EffectCaseRow kCases[] = {{488, effect_488}};
  SetEffectCases(kCases);
}
