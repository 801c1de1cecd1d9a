// The elemental numbers 251 to 300.
#include "effect/kit/effect_cases.h"
#include "effect/magic/healing.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/magic_cases.h"

namespace {

CEffect* effect_281(const EffectRequest& r) { return new efEffect::CSimpleHeal(r.position, r.scale); }

}  // namespace

void RegisterElementalNumbers251To300() {
  // 271 to 273 and 274 to 276 are neighbours but go to different functions, arcing and charged
  // arrows; 265 takes the first arc kind and 267 the third.
  static constexpr EffectCaseRow kCases[] = {
      {265, ElementalArcArrow},
      {267, ElementalArcArrow},
      {271, 273, ElementalArcArrow},
      {274, 276, ElementalChargedArrow},
      {281, effect_281},
  };
  SetEffectCases(kCases);
}
