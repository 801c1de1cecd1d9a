// The elemental numbers 601 to 650.
#include "effect/kit/effect_cases.h"
#include "effect/magic/impacts.h"
#include "effect/magic/magic_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/kit/casting_aria.h"
#include "effect/magic/flash_lines.h"

namespace {

// Hands back nothing: the flame rings are spawned and left to themselves, unlike 648, which
// returns its aria to the requester.
CEffect* effect_617(const EffectRequest& r) {
  SpawnFlameHitRings(r.position, r.scale);
  return nullptr;
}

// The aria of the request's variant for param1 seconds, handed back.
CEffect* effect_648(const EffectRequest& r) {
  return SpawnAriaVariant(r.position, r.variant, r.scale, RequestSeconds(r.param1.f));
}

}  // namespace


void RegisterElementalNumbers601To650() {
  // Static storage keeps the table valid after this function returns. The two flash lines are
  // templates instantiated with true and entered directly, without a wrapper.
  static constexpr EffectCaseRow kCases[] = {
      {601, ElementalArcArrow},
      {617, effect_617},
      {641, ElementalUpperHitRings},
      {648, effect_648},
      {613, ElementalFlashLineSmall<true>},
      {614, ElementalFlashLineLarge<true>},
  };
  SetEffectCases(kCases);
}
