// The elemental numbers 251 to 300.
#include "effect/kit/effect_cases.h"
#include "effect/magic/healing.h"
#include "effect/magic/magic_numbers.h"

namespace {

CEffect* effect_281(const EffectRequest& r) { return new efEffect::CSimpleHeal(r.position, r.scale); }

}  // namespace

void RegisterElementalNumbers251To300() {
  static constexpr EffectCaseRow kCases[] = {{281, effect_281}};
  SetEffectCases(kCases);
}
