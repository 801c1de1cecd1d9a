// The skill numbers 501 to 550.
#include "effect/billboard.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/skills/critical_hit.h"
#include "effect/kit/fire_bottles.h"
#include "effect/skills/lightning_pillars.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/skill_cases.h"

namespace {

using Request = EffectRequest;

// The size is fixed at 1, so the request's scale has no effect here or in 508.
CEffect* effect_507(const Request& r) {
  PlayCaseSound("ef933");
  new efEffect::CCriticalHit(r.position, 1.0f, 0x7864B4DC, 0xA06464C8);
  return nullptr;
}

CEffect* effect_508(const Request& r) {
  PlayCaseSound("sb023");
  PlayCaseSound("sb024");
  new efEffect::CCriticalHit(r.position, 1.0f, 0x78C83232, 0xA0C83232);
  return nullptr;
}

// A flame flying to the target over parameter 1 seconds.
template <std::uint32_t Color>
CEffect* skill_move_fire(const Request& r) {
  // Zero comes first in the max on purpose: a negative time becomes 0, and so would one that is
  // not a number, since that comparison fails and the first argument is kept.
  new efEffect::CMoveFire(r.position, r.target, Color, std::max(0.0, RequestSeconds(r.param1.f)), r.scale);
  return nullptr;
}

// The scale is a whole-number template argument turned into a float, and it replaces the request's
// own: 528 spawns at 2 and 530 at 4, whatever the request asks.
template <auto Bottle, int Scale>
CEffect* skill_bottle(const Request& r) {
  Bottle(r.position, static_cast<float>(Scale));
  return nullptr;
}

// The blue bottles: small, medium and large.
CEffect* effect_531(const Request& r) {
  // The three blue grades use literal sizes and ignore the request's scale. Each grade raises most
  // of the figures and lowers the next to last, 0.04, 0.035, 0.03; the larger two also add sounds.
  new efEffect::CMolotov(r.position, 2, 1.8f, 0.4f, 6, 12, 0x786464C8, 0xC83232C8, 0.04, 1.2);
  for (const char* name : {"ef063", "ef064"}) PlayCaseSound(name);
  return nullptr;
}

CEffect* effect_532(const Request& r) {
  new efEffect::CMolotov(r.position, 3, 3, 0.45f, 9, 15, 0x786464C8, 0xC83232C8, 0.035, 1.4);
  for (const char* name : {"ef063", "ef064", "ef704"}) PlayCaseSound(name);
  return nullptr;
}

CEffect* effect_533(const Request& r) {
  SpawnMolotovGroundRings(r.position, 0x646464C8, 16.8f, 24);
  new efEffect::CMolotov(r.position, 4, 4, 0.5f, 12, 18, 0x786464C8, 0xC83232C8, 0.03, 1.6);
  for (const char* name : {"ef063", "ef064", "ef704", "ef703"}) PlayCaseSound(name);
  return nullptr;
}

// Rings, then the storm strike at the fixed scale 6.
CEffect* effect_546(const Request& r) {
  // The second ring starts 0.08 s after the first. The ring sizes 18 and 36 are literals, three
  // and six times the strike's 6, so a new strike scale means changing them by hand.
  for (int i = 0; i < 2; ++i)
    if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 18, 0x646464C8, 5))
      ring->m_time = -0.08 * i;
  SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 36, 0x64FFFFFF, 5);
  new efEffect::CHoumeizan(r.position, 6.0f);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers501To550() {
  // A row with two numbers covers the whole range, both ends included: 514 to 525 sends twelve
  // numbers to one function.
  static constexpr EffectCaseRow kCases[] = {
      {507, effect_507},
      {508, effect_508},
      {514, 525, SkillHealing},
      {526, skill_move_fire<0xA0C85032>},
      {527, skill_move_fire<0x786464C8>},
      {528, skill_bottle<SpawnMolotovSmall, 2>},
      {530, skill_bottle<SpawnMolotovLarge, 4>},
      {531, effect_531},
      {532, effect_532},
      {533, effect_533},
      {546, effect_546},
  };
  SetEffectCases(kCases);
}
