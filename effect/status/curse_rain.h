// A dark rain on a disc around the target: 700 slanted black streaks at 350
// a second, each ending in a splash of ripples, droplets and thin rings.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CCurseRain : public CEffect {
 public:
  static constexpr int kDrops = 700;

  CCurseRain(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  std::int32_t m_count = 0;
};

}  // namespace efEffect

// The rain and its sounds.
void SpawnCurseRain(const D3DXVECTOR3& position, float scale);
// One drop falling `fall` along the angle onto the point, with its splash.
void SpawnCurseDrop(const D3DXVECTOR3& position, float fall, float size, float angle, double life, double delay);
// One thin ring mesh on the ground that widens while it flattens.
void SpawnRippleRing(const D3DXVECTOR3& position, std::uint32_t color, float radius, float height, float scale,
                     int layer, double duration, double delay);
