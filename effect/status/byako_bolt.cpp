/*
 * Stages a bolt as three steps that share one travel time: flashes at the start point, two beams
 * in flight and an impact at the target. The impact is created together with the beams and merely
 * delayed by the travel time, so nothing signals the arrival; the two match because both use the
 * same value. Colours for the flashes and the impact come from one table here, while the beams
 * look up their own by the same variant.
 */
#include "effect/status/byako_bolt.h"

#include <cfloat>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/arrow_flight.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/explosion.h"
#include "effect/status/byako.h"
#include "effect/kit/lightning.h"
#include "effect/vertex_mgr.h"

// The row comes from VariantColorRow and is not checked here, so it has to stay within 0 to 4.
const ByakoBoltColors& ByakoBoltColorSet(int variant) {
  static constexpr ByakoBoltColors kSets[5] = {{0xC8C86432, 0xC83232, 0xC86432, 0x64C86432},
                                               {0xC8969632, 0x502814, 0x969632, 0x64969632},
                                               {0xC8C86496, 0x28143C, 0xC86496, 0x64C86496},
                                               {0xC86464C8, 0x3232C8, 0x6464C8, 0x646464C8},
                                               {0xC864FA14, 0x145014, 0x64FA14, 0x6464FA14}};
  return kSets[VariantColorRow(variant)];
}

// Flash, explosion and first ring start after the delay, the second ring 0.08 later: a delay of
// 0.3 sets the ring clocks to -0.3 and -0.38. A ring or flash that could not be made is left out
// and the rest still appears.
void SpawnVariantImpact(const D3DXVECTOR3& position, int variant, float size, double delay) {
  const ByakoBoltColors& set = ByakoBoltColorSet(variant);
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", position, 0.4, 3 * size, set.impact_ring, nullptr))
      ring->m_time = -(delay + 0.08 * i);
  if (CPrimitive* flash = SpawnTexturedPrimitiveSqrt("circle_04", position, 0.4, 6 * size, 0x64FFFFFF, nullptr))
    flash->m_time = -delay;
  auto* explosion = new efEffect::CExplosion(position, true, 1.0f, variant, size);
  explosion->m_time = -delay;
}

void SpawnByakoBolt(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float scale, int variant,
                    double travel_time) {
  // A travel time that is no time at all arrives at once rather than never.
  const double t = travel_time > 0 ? travel_time : 0;
  const ByakoBoltColors& set = ByakoBoltColorSet(variant);
  // The three rounds start at 0, 0.07 and 0.14 whatever the travel time, so on a short flight they
  // can overlap the impact.
  for (int i = 0; i < 3; ++i) {
    const double delay = 0.07 * i;
    SpawnHitStreaksToward(start, set.streak, 0.1f, 13.5f, 1.0, delay);
    SpawnShineFlash(start, set.flash_end, 18.75f, set.flash_start, 0.2, delay);
  }
  // Both beams follow the same line and overlap; only their randomly placed sparks differ. Their
  // width is fixed, as scale reaches the impact alone.
  for (int i = 0; i < 2; ++i) new efEffect::CByako(start, target, 0.3, t, 1.2f, variant);
  for (const char* name : {"ef044", "ef082", "ef933"}) PlaySoundEffect(name, 100, 0);
  SpawnVariantImpact(target, variant, scale, t);
}
