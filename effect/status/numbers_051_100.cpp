// The status numbers 51 to 100.
#include "base/float_cast.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/drain_orbs.h"
#include "effect/kit/healing_spiral.h"
#include "effect/status/downer_cure.h"
#include "effect/status/status_smoke.h"
#include "effect/kit/magic_circle.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/crush_field.h"
#include "effect/status/reppa.h"
#include "effect/status/status_numbers.h"
#include "effect/status/thunder_grid.h"
#include "effect/status/fireball.h"
#include "effect/status/frying_pan.h"

namespace {

CEffect* effect_87(const EffectRequest& r) {
  SpawnConcentratedStrikeLight(r.position, r.scale);
  return nullptr;
}

// The blue thunder grids: 51 and 53 a diamond of three at a fixed strength;
// 52 and 54 the size from param1 (truncated), the scale as strength and a
// diamond when param2 is not 0. 53 and 54 sound heavier.
CEffect* effect_51(const EffectRequest& r) {
  const bool fixed = r.id == 51 || r.id == 53;
  const int n = fixed ? 3 : ostrel::saturate_to_int32(r.param1.f);
  const float strength = r.id == 51 ? 1.6f : r.id == 53 ? 2.0f : r.scale;
  const bool diamond = fixed || r.param2.f != 0;
  if (r.id <= 52)
    SpawnThunderStrike(r.position, n, strength, diamond);
  else
    SpawnThunderStrikeHeavy(r.position, n, strength, diamond);
  return nullptr;
}

// The reppa's size: the request's scale, 5 when that is 0.
float reppa_size(const EffectRequest& r) { return r.scale == 0 ? 5.0f : r.scale; }
// Its travel time: parameter 1 in seconds, never below 0.
double reppa_travel(const EffectRequest& r) { return std::max(0.0, RequestSeconds(r.param1.f)); }

CEffect* effect_63(const EffectRequest& r) {
  SpawnReppaThrow(r.position, r.target, reppa_size(r), true, false, reppa_travel(r));
  return nullptr;
}

// A burst at the target as three blades arrive there 0.1 s apart.
CEffect* effect_64(const EffectRequest& r) {
  const float size = reppa_size(r);
  const double travel = reppa_travel(r);
  new efEffect::CReppa(r.target, size, travel);
  for (int i = 0; i < 3; ++i) {
    SpawnSpinStreak(r.position, r.target, 0.8f * size, 0xC86464C8, travel, 0.1 * i);
    PlayCaseSound("ef907", 0.1 * i);
  }
  return nullptr;
}

// A heal whose height is param1, then the cure's sparkles.
CEffect* effect_89(const EffectRequest& r) {
  new efEffect::CHealing(r.position, r.scale, RequestLength(r.param1.f), 0.9f, 0xC86464C8, 0, 0);
  new efEffect::CCureBadStatus(r.position, 0x78FFFFFF, 1.0f, r.scale);
  return nullptr;
}

// A large poison cloud, and the drain from it to the target.
CEffect* effect_92(const EffectRequest& r) {
  SpawnPoisonCloud(r.position, 3 * r.scale);
  SpawnDrainBlueDelayed(r.position, r.target, r.scale, 0);
  return nullptr;
}

// The dark spiral winding in over 0.9 s, its clouds and sounds after it.
CEffect* effect_94(const EffectRequest& r) {
  SpawnDarkSpiral(r.position, r.scale, 4 * r.scale, static_cast<float>(2 * kEffectPi), 0.9);
  PlayCaseSound("ef077c");
  for (const char* name : {"ef807z", "ef063", "ef064", "ef098", "ef103"}) PlayCaseSound(name, 0.9);
  return nullptr;
}

// The fireballs of size 3 in orange and blue; param1 is the flight time.
CEffect* effect_78(const EffectRequest& r) {
  const double flight = RequestSeconds(r.param1.f);
  if (r.id == 78)
    SpawnFireballStrikeRed(r.position, r.target, flight);
  else
    SpawnFireballStrikeBlue(r.position, r.target, flight);
  return nullptr;
}

// The frying pan is always of size 3, whatever the request's scale.
CEffect* effect_95(const EffectRequest& r) {
  new efEffect::CMorningShot(r.position, 3.0f);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers051To100() {
  static constexpr EffectCaseRow kCases[] = {
      {89, effect_89},
      {92, effect_92},
      {93, SpawnAtScale<SpawnSpiderWebs>},
      {94, effect_94},

      {51, 54, effect_51},
      {55, SpawnAtScale<SpawnMagicCircleStrike>},
      {56, SpawnAtScale<SpawnCrushDiamond3>},
      {63, effect_63},
      {64, effect_64},
      {87, effect_87},
      {78, 79, effect_78},
      {80, SpawnAtScale<SpawnHeartPop>},
      {95, effect_95},
  };
  SetEffectCases(kCases);
}
