// The elemental numbers 301 to 350.
#include <cstdint>

#include "base/float_cast.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/factory_kit.h"
#include "effect/kit/palette_table.h"
#include "effect/magic/healing.h"
#include "effect/magic/magic_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/thunder_volt.h"
#include "effect/kit/glaciation.h"
#include "effect/magic/wind.h"

namespace {

using Request = EffectRequest;

// The healing helix: param2 scales its radius (0 reads as 1), the scale its
// particles; 348 and 349 twinkle, sparkle param1 times and hand it back.
CEffect* effect_318(const Request& r) {
  struct row_t {
    int id;
    std::uint32_t color;
    bool cross;
  };
  static constexpr row_t kRows[] = {
      {318, 0xC828C828, false}, {319, 0xC85014F0, false}, {348, 0xC85050F0, true}, {349, 0xC89664F0, true}};
  const row_t* row = &kRows[0];
  for (const row_t& candidate : kRows)
    if (candidate.id == r.id) row = &candidate;
  const float radius = r.param2.f == 0.0f ? 1.0f : r.param2.f;
  const int sparkles = row->cross ? ostrel::saturate_to_int32(r.param1.f) : 0;
  auto* heal = new efEffect::CHeal(r.position, row->color, sparkles, row->cross, radius, r.scale);
  return row->cross ? heal : nullptr;
}

// The colour set is param1 read as a float and truncated.
CEffect* effect_331(const Request& r) {
  static constexpr PaletteTable<2, 6> kPairs = {{
      {0x646464C8, 0x786464C8}, {0x64C86432, 0x78C83232}, {0x646464C8, 0x783232C8}, {0x6464FA14, 0x78145014},
      {0x64969632, 0x78502814}, {0x64643296, 0x7828143C}, {0x64C86432, 0x78502814},
  }};
  const std::int32_t set = ostrel::saturate_to_int32(r.param1.f);
  ElementalGroup2Combo(r, kPairs.At(set, 0), kPairs.At(set, 1));
  return nullptr;
}

// 342: a thunderbolt of two thirds the scale, param1 seconds late; 343 first
// lays the hit it strikes into, with its sounds, as late.
CEffect* effect_342(const Request& r) {
  const float s = r.scale;
  const double delay = RequestSeconds(r.param1.f);
  if (r.id == 343) {
    std::uint32_t balls, burst, streaks, ring;
    ElementBurstColors(0, &balls, &burst, &streaks, &ring);
    SpawnHitBurst(r.position, burst, s, delay);
    SpawnBallStreaks(r.position, balls, 0.15f, 1.1f * s, 8, 0.6, delay);
    SpawnDoubleRing(r.position, ring, s, delay);
    PlayCaseSound("ef933", delay);
    PlayCaseSound("ef931", delay);
  }
  new efEffect::CThunderVolt(r.position, false, delay, r.time, 2 * s / 3);
  return nullptr;
}

CEffect* effect_336(const Request& r) {
  SpawnIceCluster(r.position, 5, r.scale, false);
  return nullptr;
}

CEffect* effect_337(const Request& r) {
  SpawnIceCluster(r.position, 9, r.scale, true);
  return nullptr;
}

CEffect* effect_338(const Request& r) {
  new efEffect::CGlaciation(r.position, 1.3, 0, r.scale / 5);
  return nullptr;
}

// The travelling tornado, standing still here.
CEffect* effect_341(const Request& r) {
  new efEffect::CMoveTornado(r.position, 0, 2.25f * r.scale, 5.0, r.time);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers301To350() {
  static constexpr EffectCaseRow kCases[] = {
      {318, effect_318},
      {319, effect_318},
      {331, effect_331},
      {336, effect_336},
      {337, effect_337},
      {338, effect_338},
      {341, effect_341},
      {342, effect_342},
      {343, effect_342},
      {348, effect_318},
      {349, effect_318},
  };
  SetEffectCases(kCases);
}
