// The status numbers 451 to 500.
#include "effect/kit/effect_cases.h"
#include "effect/kit/magic_circle.h"
#include "effect/kit/rotate_hit.h"
#include "effect/status/blue_hit_barrage.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/status_numbers.h"

namespace {

// A strike of size 7 whatever the scale, then a magic-circle diamond and a
// rotating hit of the scale 0.2 s later; 457 strikes heavy on a wider
// diamond with two more sounds.
CEffect* effect_456(const EffectRequest& r) {
  const bool heavy = r.id == 457;
  if (heavy) {
    SpawnConcentratedStrikeHeavy(r.position, 7);
  } else {
    SpawnConcentratedStrike(r.position, false, 7, false);
  }
  SpawnMagicCircleDiamond(r.position, heavy ? 4 : 3, r.scale, 0.2);
  auto* hit = new efEffect::CRotateHit(r.position, 1.2f * r.scale, 0xC8C85032, 0.3);
  hit->m_time = -0.2;
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) PlayCaseSound(name, 0.2);
  if (heavy)
    for (const char* name : {"ef803", "ef806"}) PlayCaseSound(name, 0.2);
  return nullptr;
}

CEffect* effect_491(const EffectRequest& r) {
  SpawnBlueHitBarrage(r.position, false, r.scale);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers451To500() {
  static constexpr EffectCaseRow kCases[] = {
      {456, effect_456},
      {457, effect_456},
      {491, effect_491},
  };
  SetEffectCases(kCases);
}
