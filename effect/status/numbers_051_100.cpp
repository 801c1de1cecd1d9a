// The status numbers 51 to 100.
#include "effect/kit/effect_cases.h"
#include "effect/kit/magic_circle.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/status_numbers.h"

namespace {

CEffect* effect_87(const EffectRequest& r) {
  SpawnConcentratedStrikeLight(r.position, r.scale);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers051To100() {
  static constexpr EffectCaseRow kCases[] = {
      {55, SpawnAtScale<SpawnMagicCircleStrike>},
      {87, effect_87},
  };
  SetEffectCases(kCases);
}
