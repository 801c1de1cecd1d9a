// The slam into the ground: a wide ring wave, an explosion and glowing balls
// thrown up under gravity, and for large sizes a fountain of streaks rising
// from a circle round the point for a quarter second. Also the thrown balls
// the upper hits share with it.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CDownHitEx : public CEffect {
 public:
  // Registers itself; below size 2.5 it ends on its first update.
  CDownHitEx(const D3DXVECTOR3& position, float size);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;
};

}  // namespace efEffect

// 24 "ball_02" glows (alpha 140 to 254 over the colour) from a disc of the
// radius round the point, thrown out and up (down for a negative rise) in
// units of `unit` per second under a pull of 15 units, pushed sideways by
// `side`; each lives 0.8 to 1.2 s.
void SpawnUpperHitBalls(const D3DXVECTOR3& position, float radius, float unit, std::uint32_t rgb, float side,
                        float rise);
