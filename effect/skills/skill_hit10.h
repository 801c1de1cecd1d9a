// The directed skill strike: a burst of force running from a point along a
// direction (straight up in the skills that use it): two cones open at the
// start, rings race out along the direction and shrink as they go, wind
// streaks and sparks follow them, and for the first 0.3 s a column of light
// shoots along it. The single spark flung out from a point belongs to it.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;

namespace efEffect {

class CSkillHit10 : public CEffect {
 public:
  // Registers itself; it lives 0.35 s (less when a mesh cannot be built).
  CSkillHit10(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool sounds, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_direction;
  float m_reach;  // 12 times the scale
  float m_scale;
  std::uint8_t m_sounds;
};

}  // namespace efEffect

// One "ball_03" or "ball_05" spark (a coin of the shared engine) flung out
// from the point by about the spread; null when it was refused.
CBillboard* SpawnSkillSpark(const D3DXVECTOR3& position, std::uint32_t color, double duration, float spread,
                            float size, bool depth_test);
// Two white rings and a rising strike of a tenth of the scale, all `delay`
// seconds late.
void SpawnSkillHit10(const D3DXVECTOR3& position, float scale, double delay);
// Six smaller strikes round a circle 0.3 s late, one in the middle, rings.
void SpawnSkillHit10Circle(const D3DXVECTOR3& position, float scale);
// A strike, then three pairs of smaller ones stepping out along x.
void SpawnSkillHit10Row(const D3DXVECTOR3& position, float scale);
// Two orange rings and a wide white one round a strike.
void SpawnSkillHit10Rings(const D3DXVECTOR3& position, float scale);
