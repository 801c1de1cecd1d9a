// The elemental numbers 601 to 650.
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/magic/impacts.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/upper_hits.h"

namespace {

CEffect* effect_617(const EffectRequest& r) {
  SpawnFlameHitRings(r.position, r.scale);
  return nullptr;
}

// Two rings and the standard hit round a rising blue upper hit.
CEffect* effect_641(const EffectRequest& r) {
  const float s = r.scale;
  SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 2 * s, 0x646464C8, 5);
  SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 4 * s, 0x64FFFFFF, 5);
  SpawnStandardHit(r.position, s, 0);
  SpawnHitRing(r.position, 0xC85A5AE6, s, 2, 1.0f, 0);
  new efEffect::CUpperHitEx2(r.position, s, true);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers601To650() {
  static constexpr EffectCaseRow kCases[] = {
      {617, effect_617},
      {641, effect_641},
  };
  SetEffectCases(kCases);
}
