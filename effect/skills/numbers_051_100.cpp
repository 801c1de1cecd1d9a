// The skill numbers 51 to 100.
#include "effect/effect_sound.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/rotate_hit.h"
#include "effect/kit/fire_bottles.h"
#include "effect/kit/hit_presets.h"
#include "effect/kit/knife_barrage.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/thrust_skills.h"
#include "effect/skills/projectile.h"
#include "effect/kit/drain_orbs.h"
#include "effect/kit/explosion.h"
#include "effect/skills/explosion_strikes.h"
#include "effect/skills/god_power.h"
#include "effect/skills/sword_pillars.h"

CEffect* SkillDrain(const EffectRequest& r) {
  const float third = r.scale / 3;
  switch (r.id) {
    case 72: SpawnDrainMagenta(r.position, r.target, r.scale); break;
    case 81: SpawnDrainBlueDelayed(r.position, r.target, r.scale, 0); break;
    case 82: SpawnDrainMagentaDelayed(r.position, r.target, r.scale, 0); break;
    case 311: SpawnDrainBlueDelayed(r.position, r.target, third, 0); break;
    case 313: SpawnDrainMagentaDelayed(r.position, r.target, third, 0); break;
    case 315: SpawnDrainBlue(r.position, r.target, third); break;
    case 316: SpawnDrainMagenta(r.position, r.target, third); break;
    default: SpawnDrainGreenDelayed(r.position, r.target, r.scale, 0); break;
  }
  return nullptr;
}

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

// The blue fire of the fire skills.
CEffect* effect_60(const Request& r) { return SkillFire(r, 0xA06464C8, 0xC83232C8, "ef064", "ef228"); }

// Sixteen knife hits at the fixed scale 8, the request's scale unused.
CEffect* effect_66(const Request& r) {
  SpawnKnifeBarrage(r.position, 16, 8.0f, false, 0xA06464C8, 0.03);
  return nullptr;
}

CEffect* effect_83(const Request& r) {
  SpawnRisingParticleColumn(r.position, 0xC8643296, r.scale, 5);
  return nullptr;
}

// Rainbow cones and streaks on layer 5, dark ones on layer 2.
template <int Layer>
CEffect* skill_black_upper(const Request& r) {
  new efEffect::CUpper(r.position, 0xC8000000, 1.0f, true, Layer, r.scale);
  return nullptr;
}

CEffect* glowing_or_bursting_projectile(const EffectRequest& r) {
  const double flight = RequestSeconds(r.param1.f);
  if (r.id == 68) {
    SpawnGlowArrow(r.position, r.target, r.scale, flight);
    return nullptr;
  }
  // The bursting arrow over an apex param2 above the midpoint.
  const D3DXVECTOR3 apex = (r.position + r.target) * 0.5f + D3DXVECTOR3(0, RequestLength(r.param2.f), 0);
  new efEffect::CProjectile(2, r.position, apex, r.target, 1.5f * r.scale, flight);
  return nullptr;
}

}  // namespace

CEffect* SkillFire(const EffectRequest& r, std::uint32_t smoke_color, std::uint32_t ball_color, const char* first,
                   const char* second) {
  const float s = r.scale / 6;
  new efEffect::CFire(r.position, 3 * s, 3 * s, 0.45f * s, 9 * s, 13, smoke_color, ball_color, true, 0.035, 1.4);
  PlayCaseSound(first);
  PlayCaseSound(second);
  if (r.scale >= 5) PlayCaseSound("ef704");
  if (r.scale >= 7) PlayCaseSound("ef703");
  return nullptr;
}

namespace {

// The upward strike with its smoke, always at scale 15.
CEffect* effect_61(const EffectRequest& r) {
  SpawnSkillHit10Smoke(r.position, 15.0f);
  return nullptr;
}

// The rock thrust along the request's heading, always at scale 15.
CEffect* effect_62(const EffectRequest& r) {
  SpawnRockThrust(r.position, 15.0f, r.direction.x);
  return nullptr;
}

// A blue glow on the ground, then an upward strike after six charge cones.
CEffect* effect_67(const EffectRequest& r) {
  const float s = r.scale;
  const BillboardDesc desc(0, r.position, 0.6f * s, 0.6f * s, 0xFF6464C8, nullptr);
  if (CBillboard* glow =
          AddTexturedBillboard("ball_03", new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, 1.0)))
    FadeAlpha(glow, 0.8f, 0.9f);
  new efEffect::CGodPower(r.position, D3DXVECTOR3(0, 1, 0), 6, s);
  return nullptr;
}

// Three flat ground rings, then the orange blast.
CEffect* effect_77(const EffectRequest& r) {
  const float s = r.scale;
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", r.position, 0.4, 3 * s, 0x64C86432, nullptr))
      ring->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", r.position, 0.4, 6 * s, 0x64FFFFFF, nullptr);
  new efEffect::CExplosion(r.position, true, 1.0f, 1, s);
  return nullptr;
}

CEffect* effect_88(const EffectRequest& r) {
  SpawnElementalStrike(r.position);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers051To100() {
  static constexpr EffectCaseRow kCases[] = {
      {60, effect_60},
      {65, effect_65},
      {66, effect_66},
      {68, glowing_or_bursting_projectile},
      {72, SkillDrain},
      {73, glowing_or_bursting_projectile},
      {81, 82, SkillDrain},
      {83, effect_83},
      {84, effect_84},
      {85, skill_black_upper<5>},
      {86, skill_black_upper<2>},
      {90, effect_90},
      {91, SkillHealing},
      {61, effect_61},
      {62, effect_62},
      {67, effect_67},
      {77, effect_77},
      {88, effect_88},
  };
  SetEffectCases(kCases);
}
