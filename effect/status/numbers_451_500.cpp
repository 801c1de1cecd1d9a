// The status numbers 451 to 500.
#include "effect/kit/effect_cases.h"
#include "effect/status/trap_marker.h"
#include "effect/kit/magic_circle.h"
#include "effect/kit/rotate_hit.h"
#include "effect/status/blue_hit_barrage.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/status_numbers.h"
#include "effect/status/kyper.h"
#include "effect/status/status_cases.h"

namespace {

// A strike of size 7 whatever the scale, then a magic-circle diamond and a
// rotating hit of the scale 0.2 s later; 457 strikes heavy on a wider
// diamond with two more sounds.
CEffect* effect_456(const EffectRequest& r) {
  const bool heavy = r.id == 457;
  if (heavy) {
    SpawnConcentratedStrikeHeavy(r.position, 7);
  } else {
    SpawnConcentratedStrike(r.position, false, 7, false);
  }
  SpawnMagicCircleDiamond(r.position, heavy ? 4 : 3, r.scale, 0.2);
  auto* hit = new efEffect::CRotateHit(r.position, 1.2f * r.scale, 0xC8C85032, 0.3);
  hit->m_time = -0.2;
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) PlayCaseSound(name, 0.2);
  if (heavy)
    for (const char* name : {"ef803", "ef806"}) PlayCaseSound(name, 0.2);
  return nullptr;
}

CEffect* effect_491(const EffectRequest& r) {
  SpawnBlueHitBarrage(r.position, false, r.scale);
  return nullptr;
}

// A trap's marker, handed back for the floor's trap figure to keep.
CEffect* effect_469(const EffectRequest& r) {
  static constexpr struct {
    std::uint32_t color;
    std::uint8_t crosses, domes;
  } kMarkers[11] = {{0xB4F01414, 0, 0}, {0x6400FF00, 0, 0}, {0x64FFFF00, 0, 0}, {0x78000000, 0, 0},
                    {0xF02828FF, 1, 0}, {0xF01E30FF, 1, 0}, {0xF02A1EFF, 1, 0}, {0xF03C14F0, 1, 0},
                    {0xF01450F0, 1, 0}, {0x64FFFFFF, 0, 0}, {0x64FFFFFF, 0, 1}};
  const auto& marker = kMarkers[r.id - 469];
  return new efEffect::CTrap(r.position, marker.color, marker.crosses, marker.domes, r.scale);
}

}  // namespace

void RegisterStatusNumbers451To500() {
  static constexpr EffectCaseRow kCases[] = {
      {469, 479, effect_469},

      {456, effect_456},
      {457, effect_456},
      {491, effect_491},
      {459, StatusDarkMagic},
      {466, SpawnAtScale<SpawnKyperWhirl>},
  };
  SetEffectCases(kCases);
}
