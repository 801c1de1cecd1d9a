// The fireball strike: a flash and a burst of smoke at the thrower, a
// smoke-headed ball with an afterimage trail that leaves drifting puffs
// along its straight path, and five fire pillars erupting in a line along
// the world z axis through the target when the ball arrives.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// The flying ball: registers itself, lays its head billboard and plays its
// two sounds; drops a smoke puff every 0.025 s of its flight and ends in the
// update whose time reaches the duration (the first for 0 or less).
class CFireball : public CEffect {
 public:
  CFireball(const D3DXVECTOR3& start, const D3DXVECTOR3& target, std::uint32_t color, float size, double duration);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_start;
  D3DXVECTOR3 m_target;
  float m_size;
  std::uint32_t m_color;
};

}  // namespace efEffect

// Colours by variant: 1, 4, 5 and 7 their own, every other number white. A
// duration of 0 or less (or NaN) arrives at once: the pillars and the
// delayed sounds start with the call.
void SpawnFireballStrike(const D3DXVECTOR3& position, const D3DXVECTOR3& target, float size, int variant,
                         double duration);
// The orange (variant 1) and blue (variant 7) strikes of size 3.
void SpawnFireballStrikeRed(const D3DXVECTOR3& position, const D3DXVECTOR3& target, double duration);
void SpawnFireballStrikeBlue(const D3DXVECTOR3& position, const D3DXVECTOR3& target, double duration);

struct FireballColors {
  std::uint32_t flash_end, flash_start;  // red, green, blue only
  std::uint32_t smoke, pillar, spark;
};
const FireballColors& FireballColorSet(int variant);
