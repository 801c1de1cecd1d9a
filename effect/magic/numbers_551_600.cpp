// The elemental numbers 551 to 600.
#include "base/float_cast.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/rotate_hit.h"
#include "effect/magic/aura_particles.h"
#include "effect/magic/magic_numbers.h"

namespace {

using Request = EffectRequest;

CEffect* effect_552(const Request& r) {
  SpawnConeBlast(r.position, r.direction.x);
  return nullptr;
}

// One burst of an aura preset: the scale is the ring's radius, param1 the
// particles' size.
template <auto Preset>
CEffect* aura_burst(const Request& r) {
  Preset(r.position, r.scale, r.param1.f);
  return nullptr;
}

CEffect* effect_572(const Request& r) {
  SpawnAuraPulse(r.position, r.scale, r.param1.f, ostrel::saturate_to_int32(r.param2.f));
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers551To600() {
  static constexpr EffectCaseRow kCases[] = {
      {552, effect_552},
      {568, aura_burst<SpawnAuraRed>},
      {569, aura_burst<SpawnAuraSmoke>},
      {570, aura_burst<SpawnAuraWatery>},
      {571, aura_burst<SpawnAuraSmokeBlue>},
      {572, effect_572},
  };
  SetEffectCases(kCases);
}
