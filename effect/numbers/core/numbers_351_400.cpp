// The core numbers 351 to 400.
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

CEffect* effect_373(const Request& r) {
  // The pairing of 296 in fixed white: streaks at alpha C8 and a fainter circle at 64. No
  // parameter is read, so the element cannot change it.
  SpawnHitStreaks(r.position, 0xC8FFFFFF, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  SpawnTexturedBillboardSqrt("circle_30", r.position, 0.4, 1.5f * r.scale, 0x64FFFFFF, 5);
  PlayCaseSound("sc015");
  return nullptr;
}

}  // namespace

void RegisterCoreNumbers351To400() {
  static constexpr EffectCaseRow kCases[] = {{373, effect_373}};
  SetEffectCases(kCases);
}
