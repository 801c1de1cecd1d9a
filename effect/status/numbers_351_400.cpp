// The status numbers 351 to 400.
#include "effect/kit/effect_cases.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/status_cases.h"
#include "effect/status/status_numbers.h"

CEffect* StatusHeavyStrike(const EffectRequest& r) {
  SpawnConcentratedStrikeHeavy(r.position, r.scale, r.id == 618);
  return nullptr;
}

void RegisterStatusNumbers351To400() {
  static constexpr EffectCaseRow kCases[] = {{387, StatusHeavyStrike}};
  SetEffectCases(kCases);
}
