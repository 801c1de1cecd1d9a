// The status numbers 51 to 100.
#include "base/float_cast.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/magic_circle.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/crush_field.h"
#include "effect/status/reppa.h"
#include "effect/status/status_numbers.h"
#include "effect/status/thunder_grid.h"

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

}  // namespace

void RegisterStatusNumbers051To100() {
  static constexpr EffectCaseRow kCases[] = {
      {51, 54, effect_51},
      {55, SpawnAtScale<SpawnMagicCircleStrike>},
      {56, SpawnAtScale<SpawnCrushDiamond3>},
      {63, effect_63},
      {64, effect_64},
      {87, effect_87},
  };
  SetEffectCases(kCases);
}
