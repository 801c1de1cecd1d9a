// The skill numbers 1 to 50.
#include "effect/kit/effect_cases.h"
#include "effect/kit/fire_bottles.h"
#include "effect/skills/hit_presets.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/white_smoke.h"
#include "effect/kit/fire_storm.h"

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
