// The skill numbers 701 to 715, the last block.
#include "effect/kit/effect_cases.h"
#include "effect/kit/knife_hits.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_numbers.h"

void RegisterSkillNumbers701To715() {
  static constexpr EffectCaseRow kCases[] = {
      {706, SkillKnifeAngled<SpawnKnifeRingHitAngledOrange>},
      {709, SpawnAtScale<SpawnRingSparkHit>},
  };
  SetEffectCases(kCases);
}
