// The status numbers 1 to 50.
#include "effect/kit/effect_cases.h"
#include "effect/kit/status_particles.h"
#include "effect/status/status_numbers.h"

namespace {

// A whirlwind whose height grows with the scale.
CEffect* effect_35(const EffectRequest& r) {
  SpawnWindColumn(r.position, r.scale, 1.1f * r.scale + 3.3f, 0);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers001To050() {
  static constexpr EffectCaseRow kCases[] = {{35, effect_35}};
  SetEffectCases(kCases);
}
