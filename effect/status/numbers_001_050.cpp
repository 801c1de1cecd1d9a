// The status numbers 1 to 50.
#include "effect/kit/effect_cases.h"
#include "effect/status/downer_cure.h"
#include "effect/status/revival.h"
#include "effect/status/status_smoke.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/status_particles.h"
#include "effect/status/status_numbers.h"
#include "effect/status/ice_crystals.h"

namespace {

// A whirlwind whose height grows with the scale.
CEffect* effect_35(const EffectRequest& r) {
  SpawnWindColumn(r.position, r.scale, 1.1f * r.scale + 3.3f, 0);
  return nullptr;
}

CEffect* effect_48(const EffectRequest& r) {
  SpawnIceCrystalCluster(r.position, 0.6f, 0.9f, 0, 1, 4, 0);
  return nullptr;
}

CEffect* effect_50(const EffectRequest& r) {
  SpawnIceCrystalTower(r.position, r.scale, 0);
  return nullptr;
}

// A request's count of bursts (param1, a float): truncated, and held to 0..64
// so a stray value neither wraps nor floods the batchers.
int burst_count(const EffectRequest& r) {
  const float n = r.param1.f;
  if (!(n > 0)) return 0;
  return n >= 64 ? 64 : static_cast<int>(n);
}

// The revival with the big sparkle of the scale.
CEffect* effect_25(const EffectRequest& r) {
  new efEffect::CRevival(r.position, burst_count(r), r.scale, true, r.scale);
  return nullptr;
}

// Poison: pink smoke and bubbles.
CEffect* effect_34(const EffectRequest& r) {
  new efEffect::CBatPoison(r.position, r.scale / 3, 0.6f, 0xA0C86496, 0x78C86496, 5);
  PlayCaseSound("ef072");
  PlayCaseSound("ef098");
  return nullptr;
}

// A failed item: grey smoke.
CEffect* effect_37(const EffectRequest& r) {
  new efEffect::CBatFailItem(r.position, r.scale / 3, 0.8f, 0xA0B4B4B4);
  return nullptr;
}

CEffect* effect_38(const EffectRequest& r) {
  new efEffect::CDowner(r.position, 0xC8969632, 3, r.scale + 1);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers001To050() {
  static constexpr EffectCaseRow kCases[] = {
      {25, effect_25},
      {27, SpawnAtScale<SpawnCureSparkles>},
      {28, SpawnAtScale<SpawnAreaCure>},
      {29, SpawnAtScale<SpawnPoisonCloud>},
      {30, SpawnAtScale<SpawnPoisonCloudGlow>},
      {31, SpawnAtScale<SpawnPoisonBubbles>},
      {32, SpawnAtScale<SpawnPoisonCloudLarge>},
      {34, effect_34},
      {37, effect_37},
      {38, effect_38},
      {39, SpawnAtScale<SpawnDownerRed>},
      {40, SpawnAtScale<SpawnDownerOrange>},
{35, effect_35}, {48, effect_48}, {50, effect_50}};
  SetEffectCases(kCases);
}
