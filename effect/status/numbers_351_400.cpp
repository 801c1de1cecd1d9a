// The status numbers 351 to 400.
#include "effect/billboard.h"
#include "effect/kit/effect_cases.h"
#include "effect/ease.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/status/circle_spirals.h"
#include "effect/status/downer_cure.h"
#include "effect/status/status_smoke.h"
#include "effect/kit/lightning.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/fatal_hit.h"
#include "effect/status/status_cases.h"
#include "effect/status/status_numbers.h"
#include "effect/kit/drain_orbs.h"
#include "effect/status/reppa.h"
#include "effect/status/byako_bolt.h"

CEffect* StatusHeavyStrike(const EffectRequest& r) {
  SpawnConcentratedStrikeHeavy(r.position, r.scale, r.id == 618);
  return nullptr;
}

namespace {

// The fatal hit in yellow, with a blue thunder ball and its sounds.
CEffect* effect_394(const EffectRequest& r) {
  SpawnFatalHit(r.position, 0xC8969632, r.scale, 0xC8969632);
  SpawnThunderBall(r.position, 1.1f * r.scale + 7, 0.7f, 0.5, true);
  PlayCaseSound("ef153");
  PlayCaseSound("ef098");
  return nullptr;
}

// A reppa thrown at the target, then magenta orbs drawn from the target
// back into the position once it has arrived.
CEffect* effect_399(const EffectRequest& r) {
  const double travel = std::max(0.0, RequestSeconds(r.param1.f));
  SpawnReppaThrow(r.position, r.target, 5, false, false, travel);
  SpawnDrainMagentaDelayed(r.target, r.position, 1.0f, travel);
  return nullptr;
}

CEffect* effect_357(const EffectRequest& r) {
  static constexpr std::uint32_t kColors[3] = {0xC8643296, 0xC832C832, 0xC83232C8};
  new efEffect::CDowner(r.position, kColors[r.id - 357], 3, r.scale + 1);
  return nullptr;
}

// Pink bubbles and their smoke.
CEffect* effect_363(const EffectRequest& r) {
  SpawnBubbleCloud(r.position, 0xA0C86496, r.scale, 60);
  for (const char* name : {"ef072", "ef098", "ef077b"}) PlayCaseSound(name);
  return nullptr;
}

// A failed item: orange smoke.
CEffect* effect_364(const EffectRequest& r) {
  new efEffect::CBatFailItem(r.position, r.scale / 3, 0.8f, 0xA0C86432);
  return nullptr;
}

// Blindness: ten clouds of smoke without bubbles.
CEffect* effect_365(const EffectRequest& r) {
  new efEffect::CBatBlind(r.position, r.scale, 0xA0C86432);
  for (const char* name : {"ef072", "ef103", "ef098", "ef077b"}) PlayCaseSound(name);
  return nullptr;
}

// Cures, one colour a number.
CEffect* effect_366(const EffectRequest& r) {
  static constexpr std::uint32_t kColors[6] = {0xA032C832, 0xA0C86496, 0xA0C86432, 0xA0969632, 0xA064FA14, 0x78FFFFFF};
  new efEffect::CCureBadStatus(r.position, kColors[r.id - 366], 1.0f, r.scale);
  return nullptr;
}

// Rings and a faint web over the webs, while light gathers in.
CEffect* effect_396(const EffectRequest& r) {
  const float s = r.scale;
  SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 2 * s, 0x6487CDEB, 5);
  if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 2 * s, 0x6487CDEB, 5))
    ring->m_time = -0.08;
  SpawnTexturedBillboardSqrt("s_spiderweb", r.position, 0.6, 8 * s, 0x28FFFFFF, 5);
  new efEffect::CConcentrate(r.position, 0x786464C8, 5, 0.15, 0.005, 8 * s, 0.2f);
  SpawnSpiderWebs(r.position, s);
  return nullptr;
}

// The wide dark spiral and, once it has wound in, its flash and rings.
CEffect* effect_397(const EffectRequest& r) {
  const float s = r.scale;
  SpawnDarkSpiral(r.position, s, 6 * s, static_cast<float>(4 * kEffectPi), 1.3);
  if (CBillboard* flash = SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 4 * s, 0xA0F0F0F0, 6))
    flash->m_time = -1.3;
  for (int i = 0; i < 6; ++i) {
    if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", r.position, 0.6, 3 * s, 0xA0C8C8C8, 6))
      ring->m_time = -(1.3 + 0.1 * i);
    if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", r.position, 0.6, 3 * s, 0xA0643296, 2))
      ring->m_time = -(1.3 + 0.1 * i);
  }
  PlayCaseSound("ef077c");
  for (const char* name : {"ef807z", "ef063", "ef064", "ef098", "ef103"}) PlayCaseSound(name, 1.3);
  return nullptr;
}

// The byako bolt from the user to the target; param1 is the travel time.
CEffect* effect_400(const EffectRequest& r) {
  SpawnByakoBolt(r.position, r.target, r.scale, r.variant, RequestSeconds(r.param1.f));
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers351To400() {
  static constexpr EffectCaseRow kCases[] = {
      {357, 359, effect_357},
      {363, effect_363},
      {364, effect_364},
      {365, effect_365},
      {366, 371, effect_366},
      {388, SpawnAtScale<SpawnCircleSwirl>},
      {391, SpawnAtScale<SpawnDownerSparkle>},
      {395, SpawnAtScale<SpawnPoisonStrike>},
      {396, effect_396},
      {397, effect_397},

      {387, StatusHeavyStrike},
      {394, effect_394},
      {399, effect_399},
      {400, effect_400},
  };
  SetEffectCases(kCases);
}
