// The skill numbers 451 to 500.
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/skills/lightning_pillars.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/strike_bursts.h"

namespace {

CEffect* effect_453(const EffectRequest& r) {
  SpawnRisingParticleColumn(r.position, 0xC8C83232, r.scale, 5);
  PlayCaseSound("ef098");
  return nullptr;
}

// A red aura and an orange one with its sounds, and two late smoke bursts.
CEffect* effect_458(const EffectRequest& r) {
  const float s = r.scale;
  new efEffect::CUpper(r.position, 0xC8C83232, 1.0f, false, 5, s);
  new efEffect::CUpper(r.position, 0xC8C85032, 1.0f, true, 5, s);
  for (int i = 0; i < 2; ++i) {
    auto* smoke = new efEffect::CSmoke(r.position + D3DXVECTOR3(0, 0.5f * s, 0), 2 * s, 0xA0F0F0F0, nullptr, 0.015,
                                       1.0f, 0);
    smoke->m_time = 0.4;
  }
  return nullptr;
}

// Seven blue pillar strikes on a circle of radius 15 and one in the middle,
// all a second late.
CEffect* effect_463(const EffectRequest& r) {
  // The eighth pass skips the offset and so lands in the middle. The radius is a fixed 15 that the
  // request's scale does not stretch: pass 0 lies at x +15, pass 1 at about 51.4 degrees, x +9.4
  // and z +11.7.
  for (int i = 0; i <= 7; ++i) {
    D3DXVECTOR3 at = r.position;
    if (i < 7) {
      const float a = static_cast<float>(2 * kEffectPi * i / 7);
      at += D3DXVECTOR3(15 * std::cos(a), 0, 15 * std::sin(a));
    }
    auto* strike = new efEffect::CYayoiSkill7(at, true, 1.0, r.scale);
    // The clock starts at minus the same second the constructor takes as its delay. Change both
    // together, and the two delayed sounds below with them.
    strike->m_time = -1.0;
  }
  PlayCaseSound("ef077");
  PlayCaseSound("ef146b", 1.0);
  PlayCaseSound("ef930b", 1.0);
  return nullptr;
}

// One streak of a round; its two distances are already multiplied by the round's reach.
struct wind_t {
  std::uint32_t color;
  int layer;
  float from, to;
};

// A violet and a dark column with seven rounds of wind streaks round them.
CEffect* effect_464(const EffectRequest& r) {
  const float s = r.scale;
  SpawnRisingParticleColumn(r.position, 0xC8643296, s, 5);
  SpawnRisingParticleColumn(r.position, 0xC8000000, s, 2);
  const float reach = 1.6f * s;
  // The random life and reach are drawn once per round, so its four streaks match. At scale 1 a
  // fraction of 0.5 gives k = 1.6: one violet and dark pair runs from 0.64 to 1.6, the other from
  // 0.32 to 1.12.
  for (int i = 0; i < 7; ++i) {
    const double life = 0.7 + 0.2 * RandomUnit();
    const float k = (0.8f + 0.40000004f * SpawnFraction()) * reach;
    const double delay = 0.1 * i;
    const wind_t streaks[4] = {
        {0x50643296, 5, 0.4f * k, k}, {0x50000000, 2, 0.4f * k, k}, {0x50643296, 5, 0.2f * k, 0.7f * k},
        {0x50000000, 2, 0.2f * k, 0.7f * k}};
    // Round i starts 0.1 * i seconds late, the last at 0.6. A streak that was not made is skipped.
    for (const wind_t& w : streaks)
      if (CPrimitive* streak = SpawnWindStreak(r.position, w.color, life, w.from, w.to, w.layer))
        streak->m_time = -delay;
  }
  PlayCaseSound("ef212");
  PlayCaseSound("ef213");
  return nullptr;
}

// The large gold fountain without a slash.
CEffect* effect_468(const EffectRequest& r) {
  // Same length, reach, ring and variant as number 323, but both angles are the no-slash value
  // instead of the request's.
  SpawnSparkFountain(r.position, true, r.scale, kNoSlashAngle, kNoSlashAngle, 3.0f, 2 * r.scale, true, 4, 0);
  return nullptr;
}

}  // namespace


void RegisterSkillNumbers451To500() {
  static constexpr EffectCaseRow kCases[] = {
      {451, 452, SkillTripleFlareHit},
      {453, effect_453},
      {458, effect_458},
      {460, SpawnAtScale<SpawnDarkUpperTriple>},
      {463, effect_463},
      {464, effect_464},
      {468, effect_468},
      {465, SpawnAtScale<SpawnShearHitGreen>},
  };
  SetEffectCases(kCases);
}
