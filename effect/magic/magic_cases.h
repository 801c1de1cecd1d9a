// What the elemental family's blocks share.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/kit/combo.h"
#include "effect/kit/effect_cases.h"
#include "effect/magic/flash_lines.h"
#include "effect/magic/ground_flame.h"

// One sounding combo in update group 2.
inline void ElementalGroup2Combo(const EffectRequest& r, std::uint32_t color1, std::uint32_t color2) {
  EffectSpawnGroup2 = 1;
  new efEffect::CCombo(r.position, color1, color2, true, 5, r.scale);
  EffectSpawnGroup2 = 0;
  PlayCaseSound("ef109");
}

// The upper hit with its rings and hit, orange for 591 and blue for 641.
CEffect* ElementalUpperHitRings(const EffectRequest& r);

// A row of param1 ground flames along the request's heading, handed back:
// orange for 97, purple for 126, and the strong orange row for 143.
template <std::uint32_t Color, bool Strong>
CEffect* ElementalGroundFlame(const EffectRequest& r) {
  return SpawnGroundFlame(r, Color, Strong);
}

// The charged arrows of levels 1 to 3 from the position to the target,
// param1 the flight time: 69 to 71 blue when param2 is not 0, 237 to 239
// never, 274 to 276 always.
CEffect* ElementalChargedArrow(const EffectRequest& r);
// The arcing arrows of hit kinds 1 to 3, param1 the flight time and param2
// the arc's height: 74 to 76, 245, 265, 267, the blue 271 to 273 and 601,
// whose arrow throws a spark fountain.
CEffect* ElementalArcArrow(const EffectRequest& r);

// The cut-in of param1's picture and param2's letter at the request's scale,
// mirrored for a negative angle; 589 with the rising sounds (406, 589).
CEffect* ElementalCutIn(const EffectRequest& r);

// The flash-line bursts, orange (541, 545) or yellow (613, 614).
template <bool Yellow>
CEffect* ElementalFlashLineSmall(const EffectRequest& r) {
  SpawnFlashLineBurstSmall(r.position, Yellow, r.scale);
  return nullptr;
}
template <bool Yellow>
CEffect* ElementalFlashLineLarge(const EffectRequest& r) {
  SpawnFlashLineBurstLarge(r.position, Yellow, r.scale);
  return nullptr;
}
