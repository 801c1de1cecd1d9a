// The skill numbers 51 to 100.
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/rotate_hit.h"
#include "effect/skills/hit_presets.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/thrust_skills.h"

namespace {

using Request = EffectRequest;

// The ring hit always at scale 7, whatever the request's.
CEffect* effect_65(const Request& r) {
  SpawnKnifeRingHit(r.position, 0xC86464C8, 7.0f, 0);
  PlayCaseSound("sb022");
  return nullptr;
}

// A blue rotating hit with a flare ring after it.
CEffect* effect_84(const Request& r) {
  new efEffect::CRotateHit(r.position, r.scale, 0xC86464C8, 0.3);
  SpawnHitFlareRing(r.position, r.scale, 0);
  for (const char* name : {"ef810", "ef061", "ef014"}) PlayCaseSound(name);
  return nullptr;
}

// A red thrust along the request's heading.
CEffect* effect_90(const Request& r) {
  SpawnRedThrust(r.position, YawDirection(r.direction.x), r.scale, 0);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers051To100() {
  static constexpr EffectCaseRow kCases[] = {
      {65, effect_65},
      {84, effect_84},
      {90, effect_90},
  };
  SetEffectCases(kCases);
}
