// The elemental numbers 401 to 450.
#include "effect/kit/effect_cases.h"
#include "effect/kit/enchant.h"
#include "effect/magic/magic_numbers.h"
#include "base/float_cast.h"
#include "effect/magic/cut_in.h"
#include "effect/magic/magic_cases.h"

CEffect* ElementalCutIn(const EffectRequest& r) {
  // The picture, the letter and the angle all arrive as floats and are cut to whole numbers here,
  // so a direction x of -1.0 is passed on as -1. The scale alone stays a float.
  SpawnCutIn(ostrel::saturate_to_int32(r.param1.f), ostrel::saturate_to_int32(r.param2.f), r.scale,
             ostrel::saturate_to_int32(r.direction.x), r.id == 589);
  return nullptr;
}

namespace {

CEffect* effect_407(const EffectRequest& r) {
  SpawnConcentrateRings(r.position, r.variant);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers401To450() {
  static constexpr EffectCaseRow kCases[] = {
      {406, ElementalCutIn},
      {407, effect_407},
  };
  SetEffectCases(kCases);
}
