// The skill numbers 1 to 50.
#include "effect/kit/effect_cases.h"
#include "effect/kit/fire_bottles.h"
#include "effect/kit/hit_presets.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/white_smoke.h"
#include "effect/kit/fire_storm.h"
#include "effect/kit/healing_spiral.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/projectile.h"

CEffect* SkillHealing(const EffectRequest& r) {
  struct heal_t {
    std::uint32_t color;
    float size_factor;
    int pairs;
    bool big;
  };
  // 514 to 525 come in threes of one colour: plain, four pairs, six pairs
  // with the big sparkle; their height is twice the scale.
  static constexpr std::uint32_t kTriples[] = {0xC8969632, 0xC86464C8, 0xC8643296, 0xC8C83296};
  static constexpr heal_t kGrades[] = {{0, 0.9f, 0, false}, {0, 1.0f, 4, false}, {0, 1.0f, 6, true}};
  heal_t heal{0xC86464C8, 1.0f, 4, false};
  float height = RequestLength(r.param1.f);
  if (r.id >= 514 && r.id <= 525) {
    heal = kGrades[(r.id - 514) % 3];
    heal.color = kTriples[(r.id - 514) / 3];
    height = 2 * r.scale;
  } else if (r.id >= 680) {
    heal = kGrades[r.id - 680];
    heal.color = 0xC850C810;
  } else if (r.id == 22) {
    heal = {0xC86464C8, 1.0f, 6, true};
  } else if (r.id == 91) {
    heal = {0xC8C86496, 0.9f, 0, false};
  } else if (r.id == 604 || r.id == 605) {
    heal = {0xC8A050F0, 1.0f, r.id == 604 ? 4 : 6, r.id == 605};
  }
  new efEffect::CHealing(r.position, r.scale, height, heal.size_factor, heal.color, heal.pairs,
                         heal.big ? 3.6f * r.scale : 0);
  return nullptr;
}

namespace {

using Request = EffectRequest;

// The presets take param1 as the flare's rotation in radians.
template <auto Spawn>
CEffect* skill_turned(const Request& r) {
  Spawn(r.position, r.scale, r.param1.f);
  return nullptr;
}

CEffect* effect_5(const Request& r) {
  SpawnColoredCombo(r.position, r.variant, r.scale);
  return nullptr;
}

// A rising aura of the colour on its layer, of the request's scale.
template <std::uint32_t Color, int Layer>
CEffect* SkillUpper(const EffectRequest& r) {
  new efEffect::CUpper(r.position, Color, 1.0f, true, Layer, r.scale);
  return nullptr;
}

CEffect* effect_46(const EffectRequest& r) {
  SpawnMolotovMedium(r.position, 3);
  return nullptr;
}

// The medium fire bottle and a warm fire storm over it.
CEffect* effect_47(const EffectRequest& r) {
  SpawnMolotovMedium(r.position, 3);
  new efEffect::CFireStorm(r.position, false, 1.6f);
  return nullptr;
}

// The plain projectile over an apex param2 above the midpoint; param1 is the
// flight time.
CEffect* projectile(const EffectRequest& r) {
  const D3DXVECTOR3 apex = (r.position + r.target) * 0.5f + D3DXVECTOR3(0, RequestLength(r.param2.f), 0);
  new efEffect::CProjectile(0, r.position, apex, r.target, 1.5f * r.scale, RequestSeconds(r.param1.f));
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers001To050() {
  static constexpr EffectCaseRow kCases[] = {
      {2, SpawnAtScale<SpawnWhiteSmoke>},
      {3, SpawnAtScale<SpawnWhiteSmokeCloud>},
      {5, effect_5},
      {13, skill_turned<SpawnHitFlareRing>},
      {14, skill_turned<SpawnStandardHitRing>},
      {15, skill_turned<SpawnFlameHitFlareRing>},
      {16, skill_turned<SpawnFlameHitRing>},
      {17, SpawnAtScale<SpawnImpactFlash>},
      {19, projectile},
      {20, SkillHealArea<SpawnGroupHeal>},
      {21, 22, SkillHealing},
      {23, SkillHealArea<SpawnAreaHeal>},
      {24, SkillHealArea<SpawnGroupHealGold>},
      {41, SpawnAtScale<SpawnUpperOrange>},
      {42, SpawnAtScale<SpawnUpperRed>},
      {43, SkillUpper<0xC8643296, 5>},
      {44, SkillUpper<0xC83232C8, 5>},
      {45, SpawnAtScale<SpawnUpperWhite>},
      {46, effect_46},
      {47, effect_47},
  };
  SetEffectCases(kCases);
}
