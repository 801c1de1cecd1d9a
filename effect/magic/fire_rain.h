// The fire rain: for 1.6 s fire balls stream down from one side onto random
// points of a wide area, and from 0.8 s to 2.0 s the ground erupts in fire
// pillars with thrown sparks or stone showers and animated explosions. Its
// pieces (one eruption, a pair of explosion sprites, a shower of chips under
// gravity) serve the finishers too.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "effect/kit/explosion_sprites.h"
#include "effect/magic/fire_shot.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct EffectRequest;

namespace efEffect {

// One falling fire ball of the rain: it starts d from its target along
// (sin a, cos a) and lands in T0 seconds; registers itself.
class CSpFire : public CFireFlight {
 public:
  CSpFire(const D3DXVECTOR3& position, float size, float angle, double flight_time, float distance);
  bool Update(double dt) override { return FireBallUpdate(*this, dt); }
  void AddScreenRects(std::vector<EffectScreenRect>&) override {}
};

class CSpecialFire : public CEffect {
 public:
  // Registers itself and plays its opening sounds.
  CSpecialFire(const D3DXVECTOR3& centre, float angle);
  ~CSpecialFire() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  CBillboard* m_proxy = nullptr;
  EffectResources m_resources;
  D3DXVECTOR3 m_centre;
  float m_angle;
  int m_pillars = 0;
};

}  // namespace efEffect

// The rain over the look-at point of the current view, 6 below it, leaning
// in from -x.
efEffect::CSpecialFire* SpawnSpecialFire(const EffectRequest& request);
// A flame column shooting up to h on a ground ring, then stone showers with
// an explosion, or thrown sparks with a second ring.
bool SpawnFirePillar(const D3DXVECTOR3& position, bool stones, double duration, float size, float height,
                     bool depth_test);
// The cluster of twenty explosions, three bursts and their sounds.
void SpawnExplosionCluster(const D3DXVECTOR3& position, float scale);
