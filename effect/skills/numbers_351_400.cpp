// The skill numbers 351 to 400.
#include "effect/billboard.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/kit/enchant.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/knife_barrage.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_numbers.h"
#include "effect/kit/healing_spiral.h"
#include "effect/skills/skill_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/thrust_hit.h"
#include "effect/skills/strike_bursts.h"
#include "effect/skills/thrust_skills.h"

namespace {

// The twin hit under a pale wide ring, with dark streaks drawn in. The
// catalogue gives only the colours here; the ring takes the wide rings' size
// and life, the gathering the knife slash's length and the usual half second.
CEffect* effect_398(const EffectRequest& r) {
  const float s = r.scale;
  SpawnTwinKnifeHit(r.position, s);
  SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 4.6f * s, 0xA0F0F0F0, 5);
  new efEffect::CConcentrate(r.position, 0xA0000000, 5, 0.5, 0.02, 7.5f * s, 1.0f);
  return nullptr;
}

template <std::uint32_t Color>
CEffect* skill_upper_if_first(const EffectRequest& r) {
  if (r.param1.f == 0) new efEffect::CUpper(r.position, Color, 1.0f, true, 5, r.scale);
  return nullptr;
}

// The enchantment of the colour cycle, with a rising aura first when
// parameter 1 is 0; parameter 2 the height and size factor.
CEffect* effect_372(const EffectRequest& r) {
  const float k = RequestLength(r.param2.f);
  if (r.param1.f == 0) new efEffect::CUpper(r.position, 0xC8000000, k, true, 5, r.scale);
  return new efEffect::CEffectEnchant(r.position, 0x64000000, k * r.scale);
}

// Twenty-four knife hits with streaks at the fixed scale 8.
CEffect* effect_389(const EffectRequest& r) {
  SpawnKnifeBarrage(r.position, 24, 8.0f, true, 0xA06464C8, 0.03);
  return nullptr;
}

}  // namespace

namespace {

// The doubled warm thrust: rings across the heading, a white spray of double
// size and a red one, and the warm thrust.
CEffect* effect_385(const EffectRequest& r) {
  const float s = r.scale;
  const D3DXVECTOR3 v = YawDirection(r.direction.x);
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", r.position, 0.4, 2 * s, 0x64FF6446, &v))
      ring->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", r.position, 0.4, 4 * s, 0x64C86432, &v);
  SpawnTintedThrustSparks(r.position, 0, 2 * s);
  SpawnTintedThrustSparks(r.position, 0xC83232, s);
  new efEffect::CHitThrust3(r.position, v, false, 0.5f * s);
  for (const char* name : {"ef704", "ef933", "ef061", "sb006"}) PlayCaseSound(name);
  return nullptr;
}

// The heavy strike burst, larger.
CEffect* effect_386(const EffectRequest& r) {
  SpawnHeavyStrikeHit(r.position, true, r.scale);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers351To400() {
  static constexpr EffectCaseRow kCases[] = {
      {351, skill_upper_if_first<0xC8C86432>},
      {352, skill_upper_if_first<0xC8643296>},
      {353, skill_upper_if_first<0xC864F064>},
      {354, skill_upper_if_first<0xC83232C8>},
      {372, effect_372},
      {389, effect_389},
      {390, SkillHealArea<SpawnGroupHealGlow>},
      {392, SkillHealArea<SpawnGroupHealLeaves>},
      {393, SkillHealArea<SpawnAreaHealLeaves>},
      {398, effect_398},
      {385, effect_385},
      {386, effect_386},
  };
  SetEffectCases(kCases);
}
