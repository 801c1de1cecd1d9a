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
#include "effect/kit/knife_barrage.h"
#include "effect/skills/lightning_pillars.h"
#include "effect/skills/rotate_attack.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/skill_hit10.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/thrust_skills.h"
#include "effect/kit/drain_orbs.h"
#include "effect/billboard.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/skills/god_power.h"
#include "effect/skills/strike_bursts.h"
#include "effect/skills/sword_pillars.h"
#include "effect/skills/vorl_strike.h"
#include "effect/vertex_mgr.h"

namespace {

// Like the other case functions down to the registration, it returns null, so the requester gets
// no effect to follow or keep; 213 and 214 in the next range do hand theirs back.
CEffect* effect_157(const EffectRequest& r) {
  SpawnKnifeSlashHit(r.position, 0xC8643296, r.scale);
  return nullptr;
}

// The same call with the same arguments makes the centre strike of 184.
CEffect* effect_181(const EffectRequest& r) {
  SpawnSkillHit10(r.position, r.scale, 0);
  return nullptr;
}

// A strike with six small ones round it, at once.
CEffect* effect_184(const EffectRequest& r) {
  const float s = r.scale;
  SpawnSkillHit10(r.position, s, 0);
  // The six stand 60 degrees apart on a level circle of radius 0.8 of the scale: at scale 10, i =
  // 1 gives an offset of about (4, 0, 6.9).
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i * kEffectPi / 3);
    const D3DXVECTOR3 at = r.position + D3DXVECTOR3(0.8f * s * std::cos(a), 0, 0.8f * s * std::sin(a));
    // Each points straight up at 0.06 of the request's scale, so 0.6 for a scale of 10. The sounds
    // follow the loop so that they are asked for once, not six times.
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

// The heading goes in as the bare angle; 193 has to turn it into a vector with YawDirection first,
// because its effect takes a direction.
CEffect* effect_191(const EffectRequest& r) {
  SpawnBlueThrustAtAngle(r.position, r.scale, r.direction.x);
  return nullptr;
}

// The flag does two jobs: it is passed on to the effect and it picks the last argument, 1.5 for
// 194 and 2.5 for 195.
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
  // The angle is in radians and turns about the vertical: 0 faces +z and a quarter turn faces +x,
  // always with unit length and no height.
  const float a = r.direction.x;
  // The fraction is dropped before the limits apply: scale 12 gives 2, scale 3 gives 0 and is
  // raised to 1, scale 5000 gives 1000 and is cut to 200. The lower limit also keeps the unsigned
  // cast below from wrapping on a negative scale.
  const std::int32_t n = std::clamp(ostrel::saturate_to_int32(std::trunc(r.scale / 5.0)), 1, 200);
  // The last argument grows with the row: 4 for two steps, 103 for the full 200.
  new efEffect::CIceNeedle2(r.position, D3DXVECTOR3(std::sin(a), 0, std::cos(a)), static_cast<std::uint32_t>(n),
                            3 + 0.5f * static_cast<float>(n));
  return nullptr;
}

CEffect* effect_155(const EffectRequest& r) {
  SpawnDrainFromRequest(r);
  return nullptr;
}

}  // namespace

// Looks up the colours and sizes by id, then lays flares, balls and, for rows that have them,
// streaks. It stands outside the unnamed namespace so that tables in other files can name it; the
// table here registers only 175 and 176.
CEffect* SkillTripleFlareHit(const EffectRequest& r) {
  struct flare_row_t {
    int id;
    // In each row a and b are one colour at two alphas, 0x8C and 0xC8; keep them paired when
    // adding a row.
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
  // Starting from the first row means an id without a row is drawn as 175 instead of following a
  // null pointer.
  const flare_row_t* row = &kRows[0];
  for (const flare_row_t& candidate : kRows)
    if (candidate.id == r.id) row = &candidate;
  const float s = r.scale;
  // The flares must come first: the value they return is the last argument of both the balls and
  // the streaks.
  const double d = SpawnTripleFlare(r.position, row->a, s, r.param1.f, row->b);
  SpawnBallStreaks(r.position, row->balls, row->ball_size * s, 0.15f, row->ball_count, 0.6, d);
  // A zero colour marks a row without streaks, which also leaves out the second sound below; of
  // these rows only 175 does so.
  if (row->streaks != 0) SpawnHitStreaks(r.position, row->streaks, 1.2f * s, 12, 0.5f, 0.8, d);
  PlayCaseSound("sb020");
  if (row->streaks != 0) PlayCaseSound("sb023");
  return nullptr;
}

namespace {

CEffect* effect_180(const EffectRequest& r) {
  SpawnShockPulse(r.position, r.scale);
  return nullptr;
}

// Streaks toward the viewer and the spinning rings of 0.15 of the scale.
CEffect* effect_185(const EffectRequest& r) {
  SpawnHitStreaksToward(r.position, 0xC8C86432, 0.2f, r.scale, 1.0, 0);
  new efEffect::CSkillHit1(r.position, 0.15f * r.scale);
  PlayCaseSound("ef044");
  PlayCaseSound("ef073");
  return nullptr;
}

// 187 and its alias 277: the heavy strike burst.
CEffect* effect_187(const EffectRequest& r) {
  SpawnHeavyStrikeHit(r.position, false, r.scale);
  return nullptr;
}

CEffect* effect_192(const EffectRequest& r) {
  SpawnRockThrust(r.position, r.scale, r.direction.x);
  return nullptr;
}

// A strike along the heading after two charge cones.
CEffect* effect_193(const EffectRequest& r) {
  new efEffect::CGodPower(r.position, YawDirection(r.direction.x), 2, r.scale);
  return nullptr;
}

// Orange rings, then the pillar of light.
CEffect* effect_197(const EffectRequest& r) {
  const float s = r.scale;
  // The second ring starts with its clock at -0.08, so it trails the first by that much. A ring
  // that comes back null is skipped and the rest still goes ahead.
  for (int i = 0; i < 2; ++i)
    if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 2 * s, 0x64C85032, 5))
      ring->m_time = -0.08 * i;
  // The white ring gets twice the size of the orange ones, 40 against 20 at scale 10, and its
  // clock is not set back.
  SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 4 * s, 0x64FFFFFF, 5);
  new efEffect::CSwordSkill04(r.position, s);
  return nullptr;
}

CEffect* effect_198(const EffectRequest& r) {
  SpawnSwordSkill05(r.position, r.scale);
  PlayCaseSound("ef077");
  return nullptr;
}

}  // namespace

// Ties the functions above to their numbers; a new one is not reached by number until it has a row
// here. A row holds one id, or a first and last id sharing a function, as 175 and 176 do.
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
      {180, effect_180},
      {183, SpawnAtScale<SpawnSkillHit10Smoke>},
      {185, effect_185},
      {186, SpawnAtScale<SpawnShearHit>},
      {187, effect_187},
      {188, SpawnAtScale<SpawnFlamePillar>},
      {192, effect_192},
      {193, effect_193},
      {197, effect_197},
      {198, effect_198},
  };
  SetEffectCases(kCases);
}
