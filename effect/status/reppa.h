// The reppa: a spinning blade of wind thrown from the user to the target,
// where it bursts in rings, flashes and sparks; and the impact bursts alone.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Waits its delay, bursts once in its first update after it and ends.
// Registers itself.
class CReppa : public CEffect {
 public:
  CReppa(const D3DXVECTOR3& position, float size, double delay);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;
};

}  // namespace efEffect

// One "wind_00" blade turning about its edge three turns backwards on its
// way from the start to the end over its life, `delay` seconds late.
void SpawnSpinStreak(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float width, std::uint32_t color, double life,
                     double delay);
// A blade to the target and, as it arrives after the travel time, a burst
// there: flares, streaks, flashes and rings, or with sparks a spark fountain.
void SpawnReppaThrow(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool violet, bool sparks,
                     double travel);
// The violet throw; a size of 0 is 5.
void SpawnReppaThrowViolet(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool sparks,
                           double travel);
// The burst at once, without its sounds, glow and streak spray.
void SpawnImpactBurst(const D3DXVECTOR3& position, float size);
