// Ice crystals of the special moves and items: the shard thrown at an angle
// (an effect the bomb lays several of), the cluster of nine upright crystals
// on a cross-and-diagonal pattern, and the tower of five clusters stacked
// one every 0.1 s.
#pragma once

#include "effect/effect.h"
#include "effect/effect_resources.h"

namespace efEffect {

class CCrushIce : public CEffect {
 public:
  // Registers itself; the direction is the shard's axis (unit length). Only
  // the last shard of a group plays the closing sounds.
  CCrushIce(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float size, bool last, double duration);
  bool Update(double dt) override;

  EffectResources m_resources;
  double m_duration;
  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_direction;
  float m_size;
  std::uint32_t m_spawned = 0;
  bool m_last;
};

}  // namespace efEffect

// Nine crystals round the centre, `spread` apart, leaning out by `lean` and
// turned by `turn` about the vertical; wind streaks when `wind` is above 0;
// everything `delay` late. The time after the delay at which they shatter.
double SpawnIceCrystalCluster(const D3DXVECTOR3& centre, float size, float wind, float turn, float lean,
                              float spread, double delay);
void SpawnIceCrystalTower(const D3DXVECTOR3& base, float scale, double delay);
