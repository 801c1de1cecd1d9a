// The skill numbers 101 to 150.
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/thrust_hit.h"
#include "effect/skills/skill_numbers.h"

namespace {

// A red slash (the request's angle in radians read as degrees, about 1.6
// degrees per radian, as the thrust hit has always passed it), then the
// thrust hit along x; the flare burst goes back to the requester.
CEffect* effect_144(const EffectRequest& r) {
  const float f = r.direction.x;
  const float s = r.scale;
  SpawnAngledSlashHit(r.position, true, s, f * 1.5707964f, 1.0f, 1.4f, 1.5f * s, false, false);
  SpawnThrustSparks(r);
  new efEffect::CHitThrust2(r.position, D3DXVECTOR3(f, 0, 0), false, 0.5f * s);
  return new efEffect::CFlareBurst(r.position, 0.6, r.time, f, s);
}

}  // namespace

void RegisterSkillNumbers101To150() {
  static constexpr EffectCaseRow kCases[] = {
      {144, effect_144},
  };
  SetEffectCases(kCases);
}
