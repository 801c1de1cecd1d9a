// The skill numbers 401 to 450.
#include "effect/ease.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_hit10.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/light_beam.h"

namespace {

// Four ring pairs, two wide rings and two upright bursts.
CEffect* effect_435(const EffectRequest& r) {
  const float s = r.scale;
  for (int i = 0; i < 4; ++i) {
    SpawnTexturedBillboardSeries({"circle_11", 1, 0, 0.05 * i, 0.4}, r.position, 3 * s, 0x50644BC8, 5);
    SpawnTexturedBillboardSeries({"circle_02", 1, 0, 0.05 * i, 0.4}, r.position, 3 * s, 0x80808080, 6);
  }
  SpawnTexturedBillboardSeries({"circle_04", 2, 0.08, 0, 0.4}, r.position, 4.6f * s, 0x50FFFFFF, 5);
  for (int i = 0; i < 2; ++i) SpawnKnifeBurst(r.position, 0xC8643296, s, 7.5f * s, static_cast<float>(-kEffectPi / 2));
  for (const char* name : {"ef908", "ef909", "ef933", "ef044"}) PlayCaseSound(name);
  return nullptr;
}

CEffect* effect_403(const EffectRequest& r) {
  SpawnRisingParticleColumn(r.position, 0xC8969632, r.scale, 5);
  return nullptr;
}

// A large blue slash straight down without its louder sounds.
CEffect* effect_434(const EffectRequest& r) {
  SpawnAngledSlashHit(r.position, false, r.scale, 180, 0, 3.0f, 0, true, true);
  return nullptr;
}

}  // namespace

namespace {

// The standing light, handed to the holder that ends it.
CEffect* effect_402(const EffectRequest& r) { return new efEffect::CFlowerLight(r.position, r.scale); }

}  // namespace

void RegisterSkillNumbers401To450() {
  static constexpr EffectCaseRow kCases[] = {
      {403, effect_403},
      {433, SpawnAtScale<SpawnSkillHit10Row>},
      {434, effect_434},
      {435, effect_435},
      {402, effect_402},
  };
  SetEffectCases(kCases);
}
