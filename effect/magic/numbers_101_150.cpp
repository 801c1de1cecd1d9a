// The elemental numbers 101 to 150.
#include "effect/kit/effect_cases.h"
#include "effect/kit/lightning_strike.h"
#include "effect/kit/thrust_hit.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"
#include "effect/magic/thunder_volt.h"
#include "effect/magic/upper_hits.h"
#include "effect/kit/black_hole.h"
#include "effect/kit/glaciation.h"
#include "effect/magic/ice_needle.h"
#include "effect/kit/view_frames.h"
#include "effect/magic/fire_burst.h"
#include "effect/magic/fire_shot.h"
#include "effect/magic/magic_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/casting_aria.h"
#include "effect/magic/bubble_splash.h"
#include "effect/magic/planet_thunder.h"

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

// A fire ball shot down along (angle, param1) onto the ground; handed back.
template <std::uint32_t Color>
CEffect* ElementalFireBall(const Request& r) {
  return new efEffect::CFireBall(r.direction.x, r.scale, r.position, Color, r.param1.f, r.time);
}

// A shine flash from its colour toward its target, then the shot; handed back.
template <std::uint32_t Flash, std::uint32_t FlashTarget, std::uint32_t Color, bool Lob, int Flames>
CEffect* ElementalFireShot(const Request& r) {
  SpawnShineFlash(r.position, Flash, 2 * r.scale, FlashTarget, 0.5, 0);
  return SpawnFireShot(r, Color, Lob, Flames);
}

// The ball spiralling out from param1 of a turn; handed back.
CEffect* effect_118(const Request& r) {
  return new efEffect::CRotateFireBall(r.scale, r.position, r.param1.f, r.time);
}

// The breath ball aimed at param1 of a half turn to the angle's side; handed back.
template <std::uint32_t Color>
CEffect* ElementalFireBreathBall(const Request& r) {
  return new efEffect::CFireBreath2(r.direction.x, r.scale, r.position, Color, r.param1.f, r.time);
}

// The falling shard that bursts into eight; handed back.
template <std::uint32_t Color>
CEffect* ElementalFireBurst(const Request& r) {
  return SpawnFireBurst(r, Color);
}

// The aria of param1's variant, handed back to the aura that keeps it.
CEffect* effect_129(const EffectRequest& r) { return SpawnAriaFromRequest(r); }

}  // namespace

namespace {

// The great thunder spell at the middle of the view, handed back
// unregistered.
CEffect* effect_105(const EffectRequest& r) { return new efEffect::CPlanetThunderSpark(r.position, r.time); }

}  // namespace

void RegisterElementalNumbers101To150() {
  static constexpr EffectCaseRow kCases[] = {
      {101, effect_101},
      {102, effect_102},
      {103, effect_103},
      {104, effect_104},
      {107, effect_107},
      {110, ElementalFireBall<0xC8C85032>},
      {111, ElementalFireBall<0xC86464C8>},
      {112, ElementalFireBall<0xC8969632>},
      {113, ElementalFireBall<0xC8643296>},
      {114, ElementalFireShot<0x6464C8, 0x003232C8, 0xC86464C8, true, 0>},
      {115, ElementalFireShot<0x969632, 0x00C86432, 0xC8969632, true, 0>},
      {116, ElementalFireShot<0xC86496, 0x00643296, 0xC8643296, true, 0>},
      {117, ElementalFireShot<0xC86496, 0x00643296, 0xC8643296, true, 1>},
      {118, effect_118},
      {119, ElementalFireBreathBall<0xC8969632>},
      {120, ElementalFireBreathBall<0xC8643296>},
      {121, ElementalFireBurst<0xC832C832>},
      {122, ElementalFireBurst<0xC8C85032>},
      {123, ElementalFireBurst<0xC86464C8>},
      {124, ElementalFireBurst<0xC8969632>},
      {125, ElementalFireBurst<0xC8643296>},
      {126, ElementalGroundFlame<0xC8643296, false>},
      {127, effect_102},
      {128, effect_128},
      {129, effect_129},
      {130, upper_burst<SpawnUpperSparks>},
      {131, effect_131},
      {132, upper_burst<SpawnUpperSparksWide>},
      {133, effect_131},
      {134, upper_burst<SpawnStoneUpper>},
      {135, upper_burst<SpawnSideSmokeSparks>},
      {136, effect_136},
      {137, effect_137},
      {138, effect_138},
      {143, ElementalGroundFlame<0xC8C85032, true>},
      {146, effect_146},
      {149, effect_149},
      {105, effect_105},
      {141, SpawnSwingStreaks},
  };
  SetEffectCases(kCases);
}
