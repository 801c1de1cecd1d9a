// The thunderbolt that falls from 40 units above a point onto it, after a
// delay that a ground glow announces, with a ground ring and a thunder ball
// where it strikes.
#pragma once

#include <vector>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;

namespace efEffect {

class CThunderVolt : public CEffect {
 public:
  // Registers itself; every piece waits `delay` seconds (a glow announces a
  // positive one), and the sounds with them.
  CThunderVolt(const D3DXVECTOR3& position, bool purple, double delay, double start_time, float size);
  ~CThunderVolt() override;
  bool Update(double dt) override;
  // The strike's area, widened by half its width each side, once it strikes.
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  // Owned and never drawn: the bolt's area and its life of 1 s.
  CBillboard* m_strike = nullptr;
  D3DXVECTOR3 m_position;
  float m_size;
  bool m_purple;
  double m_delay;
};

}  // namespace efEffect
