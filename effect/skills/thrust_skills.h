// The thrust skills: a piercing hit along a direction, built on the second
// edition of the thrust hit (silent, with orange-red travelling cones in its
// warm set), alone with its sounds (red), with shock rings and white sparks
// (blue), or after a lightning strike (thunder).
#pragma once

#include "effect/effect.h"
#include "effect/kit/thrust_hit.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CHitThrust3 : public CEffect {
 public:
  // Registers itself; plays no sound.
  CHitThrust3(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool cold, float size);
  bool Update(double dt) override;

  HitThrustState m_thrust;
};

}  // namespace efEffect

// A warm thrust of half the scale, `delay` seconds late with its sounds.
void SpawnRedThrust(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float scale, double delay);
void SpawnBlueThrust(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float scale);
// A lightning strike of 0.3 of the scale and length twice the scale along
// the heading, then a blue thrust.
void SpawnThunderThrust(const D3DXVECTOR3& position, float scale, float angle);
void SpawnRedThrustAtAngle(const D3DXVECTOR3& position, float scale, float angle);
void SpawnBlueThrustAtAngle(const D3DXVECTOR3& position, float scale, float angle);
