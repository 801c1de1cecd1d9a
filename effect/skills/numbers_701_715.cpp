// The skill numbers 701 to 715, the last block.
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/knife_barrage.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/laser_spirit.h"
#include "effect/skills/light_beam.h"

namespace {

// Twenty-four red knife hits with streaks at the fixed scale 8.
CEffect* effect_708(const EffectRequest& r) {
  SpawnKnifeBarrage(r.position, 24, 8.0f, true, 0xC8C83232, 0.03);
  return nullptr;
}

}  // namespace

namespace {

// The sigil, handed to the holder that keeps it.
CEffect* effect_705(const EffectRequest& r) { return new efEffect::CYinyang(r.position, r.scale); }

}  // namespace

void RegisterSkillNumbers701To715() {
  static constexpr EffectCaseRow kCases[] = {
      {701, 703, SkillSakura},
      {706, SkillKnifeAngled<SpawnKnifeRingHitAngledOrange>},
      {708, effect_708},
      {709, SpawnAtScale<SpawnRingSparkHit>},
      {711, SpawnAtScale<SpawnDarkUpperTripleLow>},
      {715, SpawnAtScale<SpawnSparkFountainHit>},
      {704, SpawnAtScale<SpawnShikigami>},
      {705, effect_705},
  };
  SetEffectCases(kCases);
}
