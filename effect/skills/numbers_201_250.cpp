// The skill numbers 201 to 250.
#include "effect/ease.h"
#include "effect/effect_random.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/fire_bottles.h"
#include "effect/skills/knife_barrage.h"
#include "effect/skills/rotate_attack.h"
#include "effect/skills/rotate_blow.h"
#include "effect/skills/skill_hit10.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/thrust_skills.h"
#include "effect/kit/fire_storm.h"
#include "effect/skills/healing_spiral.h"
#include "effect/skills/ring_columns.h"

CEffect* SkillPointCure(const EffectRequest& r) {
  struct cure_t {
    int id;
    std::uint32_t color;
    bool star;
    float star_size;
  };
  static constexpr cure_t kCures[] = {
      {213, 0xC8C86496, false, 1.0f}, {214, 0xC8C85032, true, 1.0f},  {675, 0xC864FA14, false, 1.0f},
      {676, 0xC864FA14, true, 1.2f},  {677, 0xC8FFD700, false, 1.0f}, {678, 0xFFFF6446, false, 1.0f},
      {679, 0xFFFF6446, true, 1.2f}};
  for (const cure_t& cure : kCures) {
    if (cure.id != r.id) continue;
    // The first two stand a scale above the request's point.
    const bool raised = r.id < 675;
    const D3DXVECTOR3 at = raised ? r.position + D3DXVECTOR3(0, r.scale, 0) : r.position;
    auto* made = new efEffect::CPointCure(at, r.scale, cure.color, cure.star, cure.star_size);
    // Those two hand their cure (in the table) to a caller that follows it.
    return raised ? made : nullptr;
  }
  return nullptr;
}

namespace {

CEffect* effect_223(const EffectRequest& r) {
  SpawnSkillHit10(r.position, r.scale, 0);
  SpawnSkillHit10Rings(r.position, r.scale);
  return nullptr;
}

// Ten red thrusts along the request's heading from points round a sphere of
// half the scale, 0.1 s apart.
CEffect* effect_249(const EffectRequest& r) {
  const float s = r.scale;
  const D3DXVECTOR3 along = YawDirection(r.direction.x);
  for (int i = 0; i < 10; ++i) {
    const float b = static_cast<float>(2 * kEffectPi) * SpawnFraction();
    const float c = static_cast<float>(2 * kEffectPi) * SpawnFraction();
    SpawnRedThrust(r.position + 0.5f * s * DirectionFromAngles(c, b), along, s, 0.1 * i);
  }
  return nullptr;
}

CEffect* effect_206(const EffectRequest& r) {
  SpawnKnifeSkill04(r.position, r.scale, r.direction.x);
  return nullptr;
}

// The red fire of the fire skills.
CEffect* effect_215(const EffectRequest& r) { return SkillFire(r, 0xA0C85032, 0xC8F0321F, "ef063", "ef064"); }

// Parameter 1 the count, 2 the interval; a count or interval of 0 takes
// its default.
CEffect* effect_228(const EffectRequest& r) {
  const double interval = RequestSeconds(r.param2.f);
  SpawnKnifeCrossHits(r.position, RequestCountWithin(r.param1.f, interval), r.scale, interval);
  return nullptr;
}

template <auto Barrage>
CEffect* skill_barrage(const EffectRequest& r) {
  const double interval = RequestSeconds(r.param2.f);
  Barrage(r.position, RequestCountWithin(r.param1.f, interval), r.scale, interval);
  return nullptr;
}

// The large slash straight down.
CEffect* effect_248(const EffectRequest& r) {
  SpawnAngledSlashHitLarge(r.position, r.scale, 180, 0);
  return nullptr;
}

// The fire storm, handed back to be kept while it runs.
CEffect* effect_210(const EffectRequest& r) { return SpawnFireStorm(r); }

// The same storm, left to run by itself.
CEffect* effect_244(const EffectRequest& r) {
  SpawnFireStorm(r);
  return nullptr;
}

// A column of "s_ring0" rings nine units high with ten rising streaks.
CEffect* effect_234(const EffectRequest& r) {
  SpawnRingColumn(r.position, "s_ring0", r.scale, 9.0f);
  for (int i = 0; i < 10; ++i) SpawnColumnStreak(r.position, r.scale, 9.0f, r.scale / 6, 0.05 * i);
  PlayCaseSound("ef805");
  PlayCaseSound("ef071");
  PlayCaseSound("ef108");
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers201To250() {
  static constexpr EffectCaseRow kCases[] = {
      {201, SkillKnifeAngled<SpawnAngledSlashHitLarge>},
      {203, SpawnAtScale<SpawnKnifeSlashHitBlue>},
      {204, SkillKnifeAngled<SpawnKnifeRingHitAngled>},
      {205, SpawnAtScale<SpawnRotateBlow>},
      {206, effect_206},
      {207, SpawnAtScale<SpawnKnifeBarrage16>},
      {210, effect_210},
      {213, 214, SkillPointCure},
      {215, effect_215},
      {223, effect_223},
      {224, SpawnAtScale<SpawnSkillHit10Circle>},
      {228, effect_228},
      {229, skill_barrage<SpawnKnifeBarrageSlow>},
      {230, skill_barrage<SpawnKnifeBarrageFast>},
      {234, effect_234},
      {235, SpawnAtScale<SpawnRingColumnDouble>},
      {236, SpawnAtScale<SpawnRingColumnCluster>},
      {241, SpawnAtScale<SpawnDoubleRotateAttack>},
      {244, effect_244},
      {248, effect_248},
      {249, effect_249},
  };
  SetEffectCases(kCases);
}
