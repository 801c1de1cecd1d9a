// The skill numbers 251 to 300.
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_cases.h"
#include "effect/skills/traps.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/hit_presets.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/ring_columns.h"
#include "effect/skills/explosion_strikes.h"
#include "effect/skills/sword_pillars.h"

namespace {

// An orange hit burst with rising smoke and scattered glow balls; 286 adds
// streaks along the ground and the field's sound.
CEffect* effect_285(const EffectRequest& r) {
  const float s = r.scale;
  SpawnHitBurst(r.position, 0xDCC83232, s, 0);
  SpawnBallStreaks(r.position, 0x8CC85032, 0.15f, 1.1f * s, 8, 0.6, 0);
  if (r.id == 286) SpawnHitStreaksAlong(r.position, 0xF0C83232, 1.2f * s, 12, 0.5f, 0.8, 0);
  SpawnDoubleRing(r.position, 0xC8C85032, 0.8f * s, 0);
  SpawnSmokeBurst(r.position - D3DXVECTOR3(0, 0.15f * s, 0), 0.3f * s, 0.5, 0.3);
  SpawnBallScatter(r.position, 0.6f * s);
  for (const char* name : {"sb002", "sb005", "ef064"}) PlayCaseSound(name);
  if (r.id == 286) PlayCaseSound("ef060");
  return nullptr;
}

// A small red slash at 162 degrees without its louder sounds.
CEffect* effect_252(const EffectRequest& r) {
  SpawnAngledSlashHit(r.position, false, r.scale, 162, 0, 1.0f, 0, false, false);
  return nullptr;
}

CEffect* effect_287(const EffectRequest& r) {
  SpawnBubbleBurst(r);
  return nullptr;
}

// The web trap, handed back for its holder to dismiss.
CEffect* effect_278(const EffectRequest& r) { return new efEffect::CSetTrap(r.position, r.scale); }

CEffect* effect_280(const EffectRequest& r) {
  SpawnWhirlSparks(r.position, r.scale, RequestSeconds(r.param1.f));
  return nullptr;
}

// A fire (282) or smoke (283) on the ground, run ahead so that it shows
// already burning, handed back for its holder to stop.
CEffect* effect_282(const EffectRequest& r) {
  if (r.id == 282)
    return PreRunGroundFire(new efEffect::CGroundFire(r.position, 0xA0C85032, true, r.scale, 4 * r.scale), 36, 0.6);
  return PreRunGroundFire(new efEffect::CGroundFire(r.position, 0xA0A0A0A0, false, r.scale, 12 * r.scale + 15), 180,
                          3.0);
}

}  // namespace

namespace {

// 264 and its alias 383.
CEffect* effect_264(const EffectRequest& r) {
  SpawnExplosionStrike(r);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers251To300() {
  static constexpr EffectCaseRow kCases[] = {
      {278, effect_278},
      {279, SpawnAtScale<SpawnWebSnare>},
      {280, effect_280},
      {282, 283, effect_282},

      {252, effect_252},
      {284, SpawnAtScale<SpawnWobbleBubble>},
      {285, effect_285},
      {286, effect_285},
      {287, effect_287},
      {253, SpawnAtScale<SpawnSwordSkill05>},
      {255, SpawnAtScale<SpawnSwordSkill05Smoked>},
      {264, effect_264},
  };
  SetEffectCases(kCases);
}
