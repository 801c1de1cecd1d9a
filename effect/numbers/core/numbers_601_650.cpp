// The core numbers 601 to 650.
#include "effect/kit/effect_cases.h"
#include "effect/numbers/core/core_cases.h"
#include "effect/numbers/core/core_numbers.h"

// Registers four shine hits under one function, which tells them apart by matching the request's
// id against its colour table.
void RegisterCoreNumbers601To650() {
  static constexpr EffectCaseRow kCases[] = {
      {609, CoreShineHit},
      {610, CoreShineHit},
      {638, CoreShineHit},
      {639, CoreShineHit},
  };
  SetEffectCases(kCases);
}
