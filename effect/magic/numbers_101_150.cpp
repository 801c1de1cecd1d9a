// The elemental numbers 101 to 150.
#include "effect/kit/effect_cases.h"
#include "effect/kit/lightning_strike.h"
#include "effect/kit/thrust_hit.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"
#include "effect/magic/thunder_volt.h"
#include "effect/magic/upper_hits.h"

namespace {

using Request = EffectRequest;

// 102 and 127: the thunderbolt at the request's ground point, param1
// seconds late, orange or purple; handed back.
CEffect* effect_102(const Request& r) {
  const D3DXVECTOR3 at(r.position.x, 0.3f, r.position.z - 1);
  return new efEffect::CThunderVolt(at, r.id == 127, RequestSeconds(r.param1.f), r.time, r.scale);
}

// The strike along the request's heading, param1 long; handed back
// unregistered.
CEffect* effect_103(const Request& r) { return SpawnLightningStrike(r, false); }

CEffect* effect_104(const Request& r) { return SpawnRailgun(r); }

template <void (*Spawn)(const EffectRequest&)>
CEffect* upper_burst(const Request& r) {
  Spawn(r);
  return nullptr;
}

// 131 rises, 133 falls; both orange and handed back.
CEffect* effect_131(const Request& r) {
  return new efEffect::CUpperHitEx(r.position, r.direction.x, r.scale, r.id == 131, true);
}

CEffect* effect_136(const Request& r) { return SpawnThunderSideHit(r); }

// White sparks and an orange thrust leaning with the request's angle.
CEffect* effect_137(const Request& r) {
  SpawnThrustSparks(r);
  return new efEffect::CHitThrust2(r.position, D3DXVECTOR3(r.direction.x, 0, 0), false, 0.5f * r.scale);
}

CEffect* effect_138(const Request& r) { return SpawnIceThrust(r); }

}  // namespace

void RegisterElementalNumbers101To150() {
  static constexpr EffectCaseRow kCases[] = {
      {102, effect_102},
      {103, effect_103},
      {104, effect_104},
      {127, effect_102},
      {130, upper_burst<SpawnUpperSparks>},
      {131, effect_131},
      {132, upper_burst<SpawnUpperSparksWide>},
      {133, effect_131},
      {134, upper_burst<SpawnStoneUpper>},
      {135, upper_burst<SpawnSideSmokeSparks>},
      {136, effect_136},
      {137, effect_137},
      {138, effect_138},
  };
  SetEffectCases(kCases);
}
