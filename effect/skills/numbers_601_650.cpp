// The skill numbers 601 to 650.
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/knife_hits.h"
#include "effect/skills/thrust_skills.h"
#include "effect/skills/skill_numbers.h"

namespace {

// Three delayed ring hits 0.15 s apart.
CEffect* effect_640(const EffectRequest& r) {
  const float s = r.scale;
  for (int k = 0; k < 3; ++k) {
    const double d = 0.15 * k;
    SpawnTexturedBillboardSeries({"circle_11", 3, 0.05, d, 0.4}, r.position, 2.2f * s, 0x50644BC8, 5);
    SpawnTexturedBillboardSeries({"circle_04", 2, 0.08, d, 0.4}, r.position, 2.6f * s, 0x50FFFFFF, 5);
    for (const char* name : {"ef909", "ef933", "ef044", "ef703"}) PlayCaseSound(name, d);
    SpawnKnifeBurstDelayed(r.position, s, d);
  }
  return nullptr;
}

// A cold thrust along the request's direction vector, with its sounds.
CEffect* effect_649(const EffectRequest& r) {
  new efEffect::CHitThrust3(r.position, r.direction, true, 0.5f * r.scale);
  PlayCaseSound("ef704");
  PlayCaseSound("ef044");
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers601To650() {
  static constexpr EffectCaseRow kCases[] = {
      {640, effect_640},
      {649, effect_649},
  };
  SetEffectCases(kCases);
}
