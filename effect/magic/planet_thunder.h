// The great thunder spell: four thunder spirals started 0.2 s apart at the
// middle of the view, then at 1.4 s two thunder bombs (a ring wave, arcs
// over a growing sphere, bolts out of the centre and flying sparks) and two
// explosions; the spell ends at 3.2 s.
#pragma once

#include <vector>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;

namespace efEffect {

// Lives 0.7 s; registers itself.
class CThunderBomb : public CEffect {
 public:
  CThunderBomb(const D3DXVECTOR3& centre, float size);
  bool Update(double dt) override;

  double m_duration = 0.7;
  D3DXVECTOR3 m_centre;
  float m_size;
};

// Left unregistered for the requester that keeps it; its screen area is a
// billboard it advances and never draws.
class CPlanetThunderSpark : public CEffect {
 public:
  CPlanetThunderSpark(const D3DXVECTOR3& request_position, double start_time);
  ~CPlanetThunderSpark() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  CBillboard* m_proxy = nullptr;
  D3DXVECTOR3 m_centre;
  int m_spirals = 0;
  bool m_bombed = false;
};

}  // namespace efEffect
