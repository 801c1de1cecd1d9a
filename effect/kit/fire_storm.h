// The fire storm: a column of fire spiralling up from the ground. Three shock
// rings spread at its foot, flame rings climb a helix to 12 units per scale
// unit, smoke streaks shoot up around it and six bursts of embers flare at
// its rim; warm (red and orange) or cold (blue). The stretching smoke puff
// and the ember burst are pieces of their own.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct EffectRequest;

namespace efEffect {

class CFireStorm : public CEffect {
 public:
  // Registers itself; it lives 0.4 s past its spiral's nominal time.
  CFireStorm(const D3DXVECTOR3& position, bool cold, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  float m_radius;
  float m_height;
  int m_rings = 0;
  int m_ringTotal;
  int m_bursts = 0;
  bool m_cold;
  bool m_started = false;
};

}  // namespace efEffect

// The warm storm at the request's position with a seventh of its scale.
efEffect::CFireStorm* SpawnFireStorm(const EffectRequest& request);
// A "smoke_00" puff rising by `rise` while it stretches k times upward.
CBillboard* SpawnStretchSmoke(const D3DXVECTOR3& position, std::uint32_t color, double duration, float width,
                              float rise, float height_factor);
// A flat glow that shoots up into a flame with eight embers thrown up and
// falling back.
void SpawnEmberBurst(const D3DXVECTOR3& position, bool cold, float glow_width, float reach, double duration);
