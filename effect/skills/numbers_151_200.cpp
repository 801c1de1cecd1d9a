// The skill numbers 151 to 200.
#include <cmath>

#include "effect/ease.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/knife_hits.h"
#include "effect/skills/skill_hit10.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/thrust_skills.h"

namespace {

CEffect* effect_157(const EffectRequest& r) {
  SpawnKnifeSlashHit(r.position, 0xC8643296, r.scale);
  return nullptr;
}

CEffect* effect_181(const EffectRequest& r) {
  SpawnSkillHit10(r.position, r.scale, 0);
  return nullptr;
}

// A strike with six small ones round it, at once.
CEffect* effect_184(const EffectRequest& r) {
  const float s = r.scale;
  SpawnSkillHit10(r.position, s, 0);
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i * kEffectPi / 3);
    const D3DXVECTOR3 at = r.position + D3DXVECTOR3(0.8f * s * std::cos(a), 0, 0.8f * s * std::sin(a));
    new efEffect::CSkillHit10(at, D3DXVECTOR3(0, 1, 0), true, 0.06f * s);
  }
  PlayCaseSound("ef078c");
  PlayCaseSound("ef079");
  return nullptr;
}

// The thrusts along the request's heading.
CEffect* effect_189(const EffectRequest& r) {
  SpawnRedThrustAtAngle(r.position, r.scale, r.direction.x);
  return nullptr;
}

CEffect* effect_191(const EffectRequest& r) {
  SpawnBlueThrustAtAngle(r.position, r.scale, r.direction.x);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers151To200() {
  static constexpr EffectCaseRow kCases[] = {
      {157, effect_157},
      {159, SpawnAtScale<SpawnTwinKnifeHit>},
      {181, effect_181},
      {184, effect_184},
      {189, effect_189},
      {191, effect_191},
  };
  SetEffectCases(kCases);
}
