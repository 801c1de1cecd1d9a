// The elemental numbers 451 to 500.
#include "effect/kit/effect_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"
#include "effect/magic/fire_burst.h"
#include "effect/magic/bubble_splash.h"
#include "effect/kit/glaciation.h"

namespace {

// Five ice spikes fanned across the target, the middle one upright; the
// request's scale is not used.
CEffect* effect_487(const EffectRequest& r) {
  struct spike_t {
    float x, z, lean, scale;
  };
  static constexpr spike_t kSpikes[] = {
      {0, 0, 0, 0.55f}, {-1, -1, -0.15f, 0.4f}, {1, -1, 0.15f, 0.4f}, {-2, 0, -0.3f, 0.35f}, {2, 0, 0.3f, 0.35f}};
  for (const spike_t& spike : kSpikes)
    SpawnIceSpike(r.position + D3DXVECTOR3(spike.x, 0, spike.z), D3DXVECTOR3(spike.lean, 0, 0), spike.scale);
  return nullptr;
}

// The thunder ball flash at a fixed size.
CEffect* effect_488(const EffectRequest& r) {
  SpawnThunderBallFlash(r.position, 3.0f);
  return nullptr;
}

// Five fanned breath streams in the variant's colour, sent for param1 seconds.
CEffect* effect_462(const EffectRequest& r) {
  SpawnFireBreathFan(r.position, r.target, r.scale, r.variant, RequestSeconds(r.param1.f));
  return nullptr;
}

}  // namespace


void RegisterElementalNumbers451To500() {
  static constexpr EffectCaseRow kCases[] = {
      {462, effect_462},
      {487, effect_487},
      {488, effect_488},
      {467, SpawnAtScale<SpawnBloodBurst>},
  };
  SetEffectCases(kCases);
}
