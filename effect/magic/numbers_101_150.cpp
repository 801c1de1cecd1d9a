// The elemental numbers 101 to 150.
#include "effect/kit/effect_cases.h"
#include "effect/kit/lightning_strike.h"
#include "effect/kit/thrust_hit.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"
#include "effect/magic/thunder_volt.h"
#include "effect/magic/upper_hits.h"
#include "effect/magic/black_hole.h"
#include "effect/magic/glaciation.h"
#include "effect/magic/ice_needle.h"
#include "effect/kit/view_frames.h"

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

// A glaciation below the middle of the view, handed back.
CEffect* effect_101(const EffectRequest& r) {
  const D3DXVECTOR3 v = ViewLookAt();
  return new efEffect::CGlaciation(D3DXVECTOR3(v.x, v.y - 8, r.position.z - 1), 1.3, 0, 1.3f * r.scale / 10);
}

// The black hole of the scale's radius for parameter 1 seconds, handed back.
CEffect* effect_107(const EffectRequest& r) {
  for (const char* name : {"ef146b", "ef153", "ef931", "ef940", "ef077b"}) PlayCaseSound(name);
  return new efEffect::CBlackHole(r.position, r.time, r.scale, RequestSeconds(r.param1.f));
}

CEffect* effect_128(const EffectRequest& r) {
  SpawnGlowSphere(r.position, r.variant, r.scale);
  return nullptr;
}

CEffect* effect_146(const EffectRequest& r) { return SpawnGlaciation(r); }

// The needle column, handed back (its needles run in the table).
CEffect* effect_149(const EffectRequest& r) { return SpawnIceSpecial(r); }

}  // namespace

void RegisterElementalNumbers101To150() {
  static constexpr EffectCaseRow kCases[] = {
      {101, effect_101},
      {102, effect_102},
      {103, effect_103},
      {104, effect_104},
      {107, effect_107},
      {127, effect_102},
      {128, effect_128},
      {130, upper_burst<SpawnUpperSparks>},
      {131, effect_131},
      {132, upper_burst<SpawnUpperSparksWide>},
      {133, effect_131},
      {134, upper_burst<SpawnStoneUpper>},
      {135, upper_burst<SpawnSideSmokeSparks>},
      {136, effect_136},
      {137, effect_137},
      {138, effect_138},
      {146, effect_146},
      {149, effect_149},
  };
  SetEffectCases(kCases);
}
