// The skill numbers 151 to 200.
#include "effect/kit/effect_cases.h"
#include "effect/kit/knife_hits.h"
#include "effect/skills/skill_numbers.h"

namespace {

CEffect* effect_157(const EffectRequest& r) {
  SpawnKnifeSlashHit(r.position, 0xC8643296, r.scale);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers151To200() {
  static constexpr EffectCaseRow kCases[] = {
      {157, effect_157},
      {159, SpawnAtScale<SpawnTwinKnifeHit>},
  };
  SetEffectCases(kCases);
}
