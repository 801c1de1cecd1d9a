// The skill numbers 201 to 250.
#include "effect/kit/effect_cases.h"
#include "effect/kit/knife_hits.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_numbers.h"

void RegisterSkillNumbers201To250() {
  static constexpr EffectCaseRow kCases[] = {
      {203, SpawnAtScale<SpawnKnifeSlashHitBlue>},
      {204, SkillKnifeAngled<SpawnKnifeRingHitAngled>},
  };
  SetEffectCases(kCases);
}
