// Heavy blows: a blow driven in one direction (a long cone of light, up to
// four impact shafts with shock rings, and a train of cones running back
// along it), two flat ring waves sent out 0.1 s apart, a rose-coloured
// burst of flashes, streaks, balls and ring waves, and a slam surrounded by
// three rings of fire hits.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CDirImpact : public CEffect {
 public:
  // Registers itself; it ends with its eighth cone.
  CDirImpact(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float length);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_direction;
  float m_length;
  std::int32_t m_cones = 0;
  std::int32_t m_impacts = 0;
};

// Ring waves every `interval` seconds (the first at once) until it has
// counted `limit`, starting from one.
class CWaveImpact : public CEffect {
 public:
  CWaveImpact(const D3DXVECTOR3& position, float size, std::uint32_t inner_color, std::uint32_t outer_color);
  bool Update(double dt) override;

  EffectResources m_resources;
  double m_ringLife = 0.4;
  double m_interval = 0.1;
  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_innerColor;
  std::uint32_t m_outerColor;
  std::int32_t m_limit = 3;
  std::int32_t m_count = 1;

 private:
  void SpawnRing();
};

}  // namespace efEffect

// A scale of 0 rings at 6.
void SpawnFlameHitRings(const D3DXVECTOR3& position, float scale);
void SpawnRoseBurst(const D3DXVECTOR3& position, float scale);
