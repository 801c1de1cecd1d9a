// The skill numbers 351 to 400.
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/kit/knife_hits.h"
#include "effect/skills/skill_numbers.h"

namespace {

// The twin hit under a pale wide ring, with dark streaks drawn in. The
// catalogue gives only the colours here; the ring takes the wide rings' size
// and life, the gathering the knife slash's length and the usual half second.
CEffect* effect_398(const EffectRequest& r) {
  const float s = r.scale;
  SpawnTwinKnifeHit(r.position, s);
  SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 4.6f * s, 0xA0F0F0F0, 5);
  new efEffect::CConcentrate(r.position, 0xA0000000, 5, 0.5, 0.02, 7.5f * s, 1.0f);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers351To400() {
  static constexpr EffectCaseRow kCases[] = {{398, effect_398}};
  SetEffectCases(kCases);
}
