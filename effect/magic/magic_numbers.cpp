// The effect numbers of the elemental and support family whose pieces exist.
#include <cmath>
#include <cstdint>

#include "base/float_cast.h"
#include "effect/effect.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/effect_random.h"
#include "effect/kit/palette_table.h"
#include "effect/kit/status_particles.h"
#include "effect/magic/aura_particles.h"
#include "effect/magic/combo.h"
#include "effect/magic/healing.h"
#include "effect/magic/rotate_hit.h"
#include "effect/numbers/effect_init.h"

namespace {

using Request = EffectRequest;
using efEffect::CCombo;

void play_now(const char* name) { PlaySoundEffect(name, 100, 0); }

// 7 and 8: a silent combo on the picture layer and a sounding one on the
// ground layer, with a glow ball burst.
CEffect* effect_7(const Request& r) {
  struct row_t {
    std::uint32_t a1, a2, b1, b2, glow;
  };
  static constexpr row_t kRows[2] = {
      {0x64C85050, 0x78C83232, 0x64000000, 0x78000000, 0xC8C83232},
      {0x643232C8, 0x783232C8, 0x32FFFFFF, 0x3CFFFFFF, 0xC83232C8},
  };
  const row_t& row = kRows[r.id == 8 ? 1 : 0];
  new CCombo(r.position, row.a1, row.a2, false, 5, r.scale);
  new CCombo(r.position, row.b1, row.b2, true, 2, r.scale);
  SpawnGlowBallBurst(r.position, row.glow, r.scale, 5, 0);
  play_now("ef082");
  play_now("ef109");
  return nullptr;
}

CEffect* effect_10(const Request& r) {
  EffectSpawnGroup2 = 1;
  new CCombo(r.position, 0x64C85050, 0x78C83232, false, 5, r.scale);
  new CCombo(r.position, 0x64C86432, 0x78502814, true, 5, r.scale);
  SpawnGlowBallBurst(r.position, 0xC8C86432, r.scale, 5, 0);
  EffectSpawnGroup2 = 0;
  play_now("ef082");
  play_now("ef109");
  return nullptr;
}

// One sounding combo in update group 2.
void group2_combo(const Request& r, std::uint32_t color1, std::uint32_t color2) {
  EffectSpawnGroup2 = 1;
  new CCombo(r.position, color1, color2, true, 5, r.scale);
  EffectSpawnGroup2 = 0;
  play_now("ef109");
}

CEffect* effect_178(const Request& r) {
  if (r.id == 179) {
    group2_combo(r, 0x646464C8, 0x783232C8);
  } else {
    group2_combo(r, 0x64C86432, 0x78C83232);
  }
  return nullptr;
}

// The colour set is param1 read as a float and truncated.
CEffect* effect_331(const Request& r) {
  static constexpr PaletteTable<2, 6> kPairs = {{
      {0x646464C8, 0x786464C8}, {0x64C86432, 0x78C83232}, {0x646464C8, 0x783232C8}, {0x6464FA14, 0x78145014},
      {0x64969632, 0x78502814}, {0x64643296, 0x7828143C}, {0x64C86432, 0x78502814},
  }};
  const std::int32_t set = ostrel::saturate_to_int32(r.param1.f);
  group2_combo(r, kPairs.At(set, 0), kPairs.At(set, 1));
  return nullptr;
}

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

CEffect* effect_281(const Request& r) { return new efEffect::CSimpleHeal(r.position, r.scale); }

// 544 and 548: a rotating hit of size 15, blue with the field's sounds or red.
CEffect* effect_544(const Request& r) {
  if (r.id == 548) {
    play_now("ef073");
    play_now("ef810");
    new efEffect::CRotateHit(r.position, 15, 0xC8C83232, 0.3);
    return nullptr;
  }
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) play_now(name);
  new efEffect::CRotateHit(r.position, 15, 0xC86464C8, 0.3);
  return nullptr;
}

CEffect* effect_547(const Request& r) {
  SpawnRotateHitRed(r.position);
  return nullptr;
}

// The request's direction x is the angle along the floor.
CEffect* effect_549(const Request& r) {
  const float a = r.direction.x;
  SpawnConeThrust(r.position, D3DXVECTOR3(std::sin(a), 0, std::cos(a)), 0.05);
  SpawnRotateHitRed(r.position);
  return nullptr;
}

CEffect* effect_552(const Request& r) {
  SpawnConeBlast(r.position, r.direction.x);
  return nullptr;
}

// One burst of an aura preset: the scale is the ring's radius, param1 the
// particles' size.
template <auto Preset>
CEffect* aura_burst(const Request& r) {
  Preset(r.position, r.scale, r.param1.f);
  return nullptr;
}

CEffect* effect_572(const Request& r) {
  SpawnAuraPulse(r.position, r.scale, r.param1.f, ostrel::saturate_to_int32(r.param2.f));
  return nullptr;
}

// Ten aura particles scattered at the scale's distance, coloured by variant.
CEffect* effect_685(const Request& r) {
  struct row_t {
    int variant;
    std::uint32_t color;
  };
  static constexpr row_t kRows[] = {{1, 0x3CC85032}, {2, 0x503232C8}, {3, 0x3232C832}, {4, 0x32969632},
                                    {5, 0x46643296}, {6, 0x3CC86432}, {7, 0x503232C8}, {12, 0x3C000000}};
  std::uint32_t color = 0x32FFFFFF;
  for (const row_t& row : kRows)
    if (row.variant == r.variant) color = row.color;
  const int layer = r.variant == 12 ? 2 : 5;
  for (int i = 0; i < 10; ++i) {
    const D3DXVECTOR3 at = r.position + RandomHorizontalDirection() * r.scale;
    SpawnAuraParticle(at, r.param1.f, color, 0, layer, 1.0);
  }
  return nullptr;
}

struct elemental_case_t {
  int id;
  EffectCaseFn fn;
};

constexpr elemental_case_t kElementalCases[] = {
    {7, effect_7}, {8, effect_7}, {10, effect_10}, {178, effect_178}, {179, effect_178}, {331, effect_331},
    {281, effect_281}, {318, effect_318}, {319, effect_318}, {348, effect_318}, {349, effect_318},
    {544, effect_544}, {547, effect_547}, {548, effect_544}, {549, effect_549}, {552, effect_552},
    {568, aura_burst<SpawnAuraRed>}, {569, aura_burst<SpawnAuraSmoke>}, {570, aura_burst<SpawnAuraWatery>},
    {571, aura_burst<SpawnAuraSmokeBlue>}, {572, effect_572}, {685, effect_685},
};

}  // namespace

void RegisterElementalEffectCases() {
  for (const elemental_case_t& c : kElementalCases) EffectCaseTable::SetCase(c.id, c.fn);
}
