// The elemental numbers 451 to 500.
#include "effect/kit/effect_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"
#include "effect/magic/fire_burst.h"
#include "effect/magic/bubble_splash.h"

namespace {

// The thunder ball flash at a fixed size.
CEffect* effect_488(const EffectRequest& r) {
  SpawnThunderBallFlash(r.position, 3.0f);
  return nullptr;
}

// Five fanned breath streams in the variant's colour, sent for param1 seconds.
CEffect* effect_462(const EffectRequest& r) {
  SpawnFireBreathFan(r.position, r.target, r.scale, r.variant, RequestSeconds(r.param1.f));
  return nullptr;
}

}  // namespace


void RegisterElementalNumbers451To500() {
  static constexpr EffectCaseRow kCases[] = {
      {462, effect_462},
      {488, effect_488},
      {467, SpawnAtScale<SpawnBloodBurst>},
  };
  SetEffectCases(kCases);
}
