// The status numbers 601 to 650.
#include "effect/kit/effect_cases.h"
#include "effect/status/status_cases.h"
#include "effect/status/status_numbers.h"

void RegisterStatusNumbers601To650() {
  static constexpr EffectCaseRow kCases[] = {{618, StatusHeavyStrike}};
  SetEffectCases(kCases);
}
