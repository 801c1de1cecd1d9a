// The skill numbers 601 to 650.
#include "effect/billboard.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/knife_barrage.h"
#include "effect/skills/lightning_pillars.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/thrust_skills.h"
#include "effect/skills/skill_numbers.h"
#include "base/random.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/skills/laser_spirit.h"
#include "effect/skills/light_beam.h"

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

CEffect* effect_608(const EffectRequest& r) {
  SpawnSpiralSlash(r.position, r.scale, r.param1.f);
  return nullptr;
}

// The storm strike; a scale of 0 takes 6.
CEffect* effect_615(const EffectRequest& r) {
  new efEffect::CHoumeizan(r.position, r.scale == 0 ? 6.0f : r.scale);
  return nullptr;
}

// Rings, then two orange pillar strikes, the second 0.3 s later. The
// catalogue names only the rings' colours and the two strikes; the rings
// take the pillar's own sizes and the second strike waits as the volleys do.
CEffect* effect_616(const EffectRequest& r) {
  const float s = r.scale;
  SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 2 * s, 0x64C86432, 5);
  SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 4 * s, 0x64FFFFFF, 5);
  new efEffect::CYayoiSkill7(r.position, false, 0, s);
  auto* second = new efEffect::CYayoiSkill7(r.position, false, 0.3, s);
  second->m_time = -0.3;
  return nullptr;
}

template <std::uint32_t Color, int Layer>
CEffect* skill_aura(const EffectRequest& r) {
  new efEffect::CUpper(r.position, Color, 1.0f, true, Layer, r.scale);
  return nullptr;
}

}  // namespace

namespace {

// One note on the unit's far side, between one and two scales above it;
// parameter 1 picks its cell, a negative one any of the first twelve.
CEffect* effect_602(const EffectRequest& r) {
  const float s = r.scale;
  const float p1 = r.param1.f;
  // A parameter that is not a number or lies beyond an integer picks at
  // random like a negative one, instead of converting out of range.
  int note = p1 > -2147483648.0f && p1 < 2147483647.0f ? static_cast<int>(p1) : -1;
  const float a = static_cast<float>(2 * kEffectPi) * SpawnFraction();
  const float d = 2 * s * std::sqrt(SpawnFraction());
  const D3DXVECTOR3 side(std::cos(a), 0, -std::fabs(std::sin(a)) - 0.1f);
  const D3DXVECTOR3 at = r.position + d * side + D3DXVECTOR3(0, (1 + SpawnFraction()) * s, 0);
  if (note < 0) note = ostrel::random_range(ostrel::random_range_full) % 12;
  SpawnMusicNote(at, note, s);
  return nullptr;
}

// The beam of light along the heading, with rising smoke.
CEffect* effect_612(const EffectRequest& r) {
  SpawnRingBurstSkill(r.position, true, r.direction.x, r.scale);
  return nullptr;
}

// The blue thrust along the request's direction vector.
CEffect* effect_650(const EffectRequest& r) {
  SpawnBlueThrust(r.position, r.direction, r.scale);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers601To650() {
  static constexpr EffectCaseRow kCases[] = {
      {604, 605, SkillHealing},
      {606, 607, SkillTripleFlareHit},
      {608, effect_608},
      {615, effect_615},
      {616, effect_616},
      {640, effect_640},
      {642, skill_aura<0xC832C832, 5>},
      {643, skill_aura<0xC8C83232, 2>},
      {649, effect_649},
      {602, effect_602},
      {612, effect_612},
      {650, effect_650},
  };
  SetEffectCases(kCases);
}
