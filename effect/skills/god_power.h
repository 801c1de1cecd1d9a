// God power and rock thrust: a divine strike that charges with a stack of
// white cones drawing in towards the point and then bursts out along its
// direction as a cold thrust hit with white sparks, 24 rainbow balls and
// three closing cones; and an earth thrust whose stone chips burst out of a
// ring around the thrust and scatter, with shock rings, sparks and a warm
// thrust hit.
#pragma once

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Registers itself; charges 0.15 s per cone, then ends once its 24 balls
// and 3 closing cones are out.
class CGodPower : public CEffect {
 public:
  CGodPower(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, int cones, float scale);
  bool Update(double dt) override;

  double m_charge;
  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_direction;
  float m_scale;
  int m_balls = 0;
  int m_cones = 0;
  bool m_released = false;
};

}  // namespace efEffect

void SpawnRockThrust(const D3DXVECTOR3& position, float scale, float angle);
