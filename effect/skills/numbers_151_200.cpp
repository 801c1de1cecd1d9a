// The skill numbers 151 to 200.
#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "effect/ease.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/knife_hits.h"
#include "effect/skills/ice_needle_row.h"
#include "effect/skills/knife_barrage.h"
#include "effect/skills/lightning_pillars.h"
#include "effect/skills/rotate_attack.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_hit10.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/thrust_skills.h"
#include "effect/kit/drain_orbs.h"

namespace {

CEffect* effect_157(const EffectRequest& r) {
  SpawnKnifeSlashHit(r.position, 0xC8643296, r.scale);
  return nullptr;
}

CEffect* effect_181(const EffectRequest& r) {
  SpawnSkillHit10(r.position, r.scale, 0);
  return nullptr;
}

// A strike with six small ones round it, at once.
CEffect* effect_184(const EffectRequest& r) {
  const float s = r.scale;
  SpawnSkillHit10(r.position, s, 0);
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i * kEffectPi / 3);
    const D3DXVECTOR3 at = r.position + D3DXVECTOR3(0.8f * s * std::cos(a), 0, 0.8f * s * std::sin(a));
    new efEffect::CSkillHit10(at, D3DXVECTOR3(0, 1, 0), true, 0.06f * s);
  }
  PlayCaseSound("ef078c");
  PlayCaseSound("ef079");
  return nullptr;
}

// The thrusts along the request's heading.
CEffect* effect_189(const EffectRequest& r) {
  SpawnRedThrustAtAngle(r.position, r.scale, r.direction.x);
  return nullptr;
}

CEffect* effect_191(const EffectRequest& r) {
  SpawnBlueThrustAtAngle(r.position, r.scale, r.direction.x);
  return nullptr;
}

template <bool Lightning>
CEffect* skill_sword(const EffectRequest& r) {
  new efEffect::CSwordSkill(r.position, r.direction.x, Lightning, r.scale, Lightning ? 2.5f : 1.5f);
  return nullptr;
}

CEffect* effect_196(const EffectRequest& r) {
  new efEffect::CYayoiSkill7(r.position, true, 0, r.scale);
  return nullptr;
}

// The ice needle row along the facing: a step per five of the scale (at
// least one, at most the 200 that are laid within ten seconds).
CEffect* effect_190(const EffectRequest& r) {
  const float a = r.direction.x;
  const std::int32_t n = std::clamp(ostrel::saturate_to_int32(std::trunc(r.scale / 5.0)), 1, 200);
  new efEffect::CIceNeedle2(r.position, D3DXVECTOR3(std::sin(a), 0, std::cos(a)), static_cast<std::uint32_t>(n),
                            3 + 0.5f * static_cast<float>(n));
  return nullptr;
}

CEffect* effect_155(const EffectRequest& r) {
  SpawnDrainFromRequest(r);
  return nullptr;
}

}  // namespace

CEffect* SkillTripleFlareHit(const EffectRequest& r) {
  struct flare_row_t {
    int id;
    std::uint32_t a, b, balls;
    int ball_count;
    float ball_size;
    std::uint32_t streaks;  // 0: none
  };
  static constexpr flare_row_t kRows[] = {
      {175, 0x8CDC4669, 0xC8DC4669, 0x8CC86432, 4, 0.8f, 0},
      {176, 0x8CDC4669, 0xC8DC4669, 0x8CC86432, 8, 1.1f, 0xF0C83232},
      {451, 0x8C32C832, 0xC832C832, 0x8C64FA14, 8, 1.1f, 0xF0145014},
      {452, 0x8C969632, 0xC8969632, 0x8CC86432, 8, 1.1f, 0xF03C3C14},
      {606, 0x8C6464C8, 0xC86464C8, 0x8C87CDEB, 8, 1.1f, 0xF03232C8},
      {607, 0x8CC85032, 0xC8C85032, 0x8CC86432, 8, 1.1f, 0xF0C83232},
  };
  const flare_row_t* row = &kRows[0];
  for (const flare_row_t& candidate : kRows)
    if (candidate.id == r.id) row = &candidate;
  const float s = r.scale;
  const double d = SpawnTripleFlare(r.position, row->a, s, r.param1.f, row->b);
  SpawnBallStreaks(r.position, row->balls, row->ball_size * s, 0.15f, row->ball_count, 0.6, d);
  if (row->streaks != 0) SpawnHitStreaks(r.position, row->streaks, 1.2f * s, 12, 0.5f, 0.8, d);
  PlayCaseSound("sb020");
  if (row->streaks != 0) PlayCaseSound("sb023");
  return nullptr;
}

void RegisterSkillNumbers151To200() {
  static constexpr EffectCaseRow kCases[] = {
      {155, effect_155},
      {157, effect_157},
      {159, SpawnAtScale<SpawnTwinKnifeHit>},
      {175, 176, SkillTripleFlareHit},
      {181, effect_181},
      {182, SpawnAtScale<SpawnRotateAttack>},
      {184, effect_184},
      {189, effect_189},
      {190, effect_190},
      {191, effect_191},
      {194, skill_sword<false>},
      {195, skill_sword<true>},
      {196, effect_196},
      {199, SkillKnifeAngled<SpawnAngledSlashHitSmall>},
      {200, SkillKnifeAngled<SpawnAngledSlashHitMedium>},
  };
  SetEffectCases(kCases);
}
