// The skill numbers 551 to 600.
#include "effect/kit/angled_slash.h"
#include "effect/kit/down_hit.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/hit_presets.h"
#include "effect/skills/skill_numbers.h"
#include "effect/kit/fire_storm.h"
#include "effect/skills/skill_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/skills/god_power.h"
#include "effect/skills/light_beam.h"

namespace {

// The orange flare-and-ring hit (592) or the long one with ring pairs (593),
// then a slam of half the scale.
CEffect* effect_592(const EffectRequest& r) {
  if (r.id == 592)
    SpawnFlameHitFlareRing(r.position, r.scale, 0);
  else
    SpawnFlameHitRing(r.position, r.scale, 0);
  new efEffect::CDownHitEx(r.position, 0.5f * r.scale);
  return nullptr;
}

// The large fountains without a slash or bolts: gold, then green.
template <int Variant>
CEffect* skill_plain_fountain(const EffectRequest& r) {
  SpawnSparkFountain(r.position, true, r.scale, kNoSlashAngle, kNoSlashAngle, 3.0f, 0, true, Variant, 0);
  return nullptr;
}

// A warm storm of a seventh of the request's scale, left to run.
CEffect* effect_567(const EffectRequest& r) {
  new efEffect::CFireStorm(r.position, false, r.scale / 7);
  return nullptr;
}

}  // namespace

namespace {

// The beam of light along the heading, without smoke.
CEffect* effect_554(const EffectRequest& r) {
  SpawnRingBurstSkill(r.position, false, r.direction.x, r.scale);
  return nullptr;
}

// A strike along the heading after two charge cones.
CEffect* effect_575(const EffectRequest& r) {
  new efEffect::CGodPower(r.position, YawDirection(r.direction.x), 2, r.scale);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers551To600() {
  static constexpr EffectCaseRow kCases[] = {
      {565, SkillDrain},
      {567, effect_567},
      {592, 593, effect_592},
      {594, skill_plain_fountain<4>},
      {595, skill_plain_fountain<3>},
      {554, effect_554},
      {575, effect_575},
  };
  SetEffectCases(kCases);
}
