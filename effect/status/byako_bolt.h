// The byako bolt: flashes and streaks at the user, two beams that run to the
// target in the travel time and an impact there as they arrive; and the
// variant impact, two coloured rings and a white flash flat on the floor
// with an explosion. The request's variant picks the colours: 1, 4, 5 and 7
// have sets of their own, every other number the green set.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

// A travel time of 0 or less (or NaN) arrives at once: the beams end in
// their first update and the impact starts with the call.
void SpawnByakoBolt(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float scale, int variant,
                    double travel_time);
void SpawnVariantImpact(const D3DXVECTOR3& position, int variant, float size, double delay);

struct ByakoBoltColors {
  std::uint32_t streak;
  std::uint32_t flash_start;  // red, green, blue only
  std::uint32_t flash_end;
  std::uint32_t impact_ring;
};
const ByakoBoltColors& ByakoBoltColorSet(int variant);
