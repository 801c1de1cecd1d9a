// The core numbers 101 to 150.
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/factory_kit.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

// Differs from number 140 just in the spawn function it calls; the colour, scale and remaining
// arguments are the same, so a change of look may be wanted in both.
CEffect* effect_139(const Request& r) {
  SpawnSmokePuffs(r.position, 0xA0F0F0F0, r.scale, nullptr, 0);
  return nullptr;
}

CEffect* effect_140(const Request& r) {
  SpawnSmokeCloudColored(r.position, 0xA0F0F0F0, r.scale, nullptr, 0);
  return nullptr;
}

}  // namespace

void RegisterCoreNumbers101To150() {
  static constexpr EffectCaseRow kCases[] = {{139, effect_139}, {140, effect_140}};
  SetEffectCases(kCases);
}
