// The status numbers 1 to 50.
#include "effect/kit/effect_cases.h"
#include "effect/kit/status_particles.h"
#include "effect/status/status_numbers.h"
#include "effect/status/ice_crystals.h"

namespace {

// A whirlwind whose height grows with the scale.
CEffect* effect_35(const EffectRequest& r) {
  SpawnWindColumn(r.position, r.scale, 1.1f * r.scale + 3.3f, 0);
  return nullptr;
}

CEffect* effect_48(const EffectRequest& r) {
  SpawnIceCrystalCluster(r.position, 0.6f, 0.9f, 0, 1, 4, 0);
  return nullptr;
}

CEffect* effect_50(const EffectRequest& r) {
  SpawnIceCrystalTower(r.position, r.scale, 0);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers001To050() {
  static constexpr EffectCaseRow kCases[] = {{35, effect_35}, {48, effect_48}, {50, effect_50}};
  SetEffectCases(kCases);
}
