// The skill numbers 201 to 250.
#include "effect/ease.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/knife_hits.h"
#include "effect/skills/skill_hit10.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/thrust_skills.h"

namespace {

CEffect* effect_223(const EffectRequest& r) {
  SpawnSkillHit10(r.position, r.scale, 0);
  SpawnSkillHit10Rings(r.position, r.scale);
  return nullptr;
}

// Ten red thrusts along the request's heading from points round a sphere of
// half the scale, 0.1 s apart.
CEffect* effect_249(const EffectRequest& r) {
  const float s = r.scale;
  const D3DXVECTOR3 along = YawDirection(r.direction.x);
  for (int i = 0; i < 10; ++i) {
    const float b = static_cast<float>(2 * kEffectPi) * SpawnFraction();
    const float c = static_cast<float>(2 * kEffectPi) * SpawnFraction();
    SpawnRedThrust(r.position + 0.5f * s * DirectionFromAngles(c, b), along, s, 0.1 * i);
  }
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers201To250() {
  static constexpr EffectCaseRow kCases[] = {
      {203, SpawnAtScale<SpawnKnifeSlashHitBlue>},
      {204, SkillKnifeAngled<SpawnKnifeRingHitAngled>},
      {223, effect_223},
      {224, SpawnAtScale<SpawnSkillHit10Circle>},
      {249, effect_249},
  };
  SetEffectCases(kCases);
}
