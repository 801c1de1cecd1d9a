// The skill numbers 201 to 250.
#include "effect/billboard.h"
#include "effect/ease.h"
#include "effect/effect_random.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/fire_bottles.h"
#include "effect/kit/knife_barrage.h"
#include "effect/skills/rotate_attack.h"
#include "effect/kit/rotate_blow.h"
#include "effect/skills/skill_hit10.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/thrust_skills.h"
#include "effect/kit/fire_storm.h"
#include "effect/kit/healing_spiral.h"
#include "effect/skills/ring_columns.h"
#include "effect/effect_request.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/thunder_beam.h"
#include "effect/skills/laser_spirit.h"
#include "effect/skills/last_curse.h"
#include "effect/skills/strike_bursts.h"
#include "effect/skills/sword_pillars.h"
#include "effect/skills/vorl_strike.h"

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

namespace {

// The falling strike; its model is the field's to draw.
CEffect* effect_208(const EffectRequest& r) {
  SpawnVorlStrike(r.position, r.scale, r.direction.x);
  return nullptr;
}

// The shot, handed back unregistered.
CEffect* effect_209(const EffectRequest& r) { return SpawnMachineGunShot(r); }

// An orange flash and a laser 200 long along the heading for two seconds.
CEffect* effect_220(const EffectRequest& r) {
  for (const char* name : {"ef925b", "ef077c", "ef048", "ef082", "ef810"}) PlayCaseSound(name);
  SpawnShineFlash(r.position, 0xC86432, 3 * r.scale, 0x00C83232, 2.0, 0);
  new efEffect::CLaser(r.position, r.direction.x, 200, r.scale, 2.0);
  return nullptr;
}

CEffect* effect_221(const EffectRequest& r) {
  new efEffect::CLastCurse(r.position, r.scale);
  PlayCaseSound("ef075");
  PlayCaseSound("ef104");
  return nullptr;
}

// The shock pulse with two orange circles and a white one.
CEffect* effect_222(const EffectRequest& r) {
  const float s = r.scale;
  SpawnShockPulse(r.position, s);
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", r.position, 0.4, 2 * s, 0x64C86432, nullptr))
      ring->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", r.position, 0.4, 4 * s, 0x64FFFFFF, nullptr);
  return nullptr;
}

// 233 and its alias 261: the thunder thrust along the heading.
CEffect* effect_233(const EffectRequest& r) {
  SpawnThunderThrust(r.position, r.scale, r.direction.x);
  return nullptr;
}

// The double whirl with a purple thunder spiral.
CEffect* effect_242(const EffectRequest& r) {
  SpawnDoubleRotateAttack(r.position, r.scale);
  new efEffect::CThunderBeam(r.position, 0, true, true, 1.0, 0.35f, 20 * r.scale / 14);
  for (const char* name : {"ef146b", "ef153", "ef931", "ef803"}) PlayCaseSound(name);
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
      {202, SpawnAtScale<SpawnThunderSlash>},
      {208, effect_208},
      {209, effect_209},
      {220, effect_220},
      {221, effect_221},
      {222, effect_222},
      {233, effect_233},
      {242, effect_242},
  };
  SetEffectCases(kCases);
}
