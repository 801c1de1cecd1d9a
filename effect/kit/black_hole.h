// The black hole (a purple thunder ball, a dark ring and two bright rings
// swelling at a point while an unseen proxy reports its rectangle), the glow
// sphere built up from its bottom pole and the glow ring in the camera's
// view plane, both with blinking rings.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"

class CBillboard;

namespace efEffect {

class CBlackHole : public CEffect {
 public:
  // Registers itself; lives `duration` seconds after its start.
  CBlackHole(const D3DXVECTOR3& position, double start_time, float radius, double duration);
  ~CBlackHole() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  CBillboard* m_proxy = nullptr;
  double m_duration;
  D3DXVECTOR3 m_position;
  float m_radius;
};

}  // namespace efEffect

// The colours by index (the request's variant): 1 to 6 their own, any other
// the default; index 7 is the ring's blue.
std::uint32_t GlowSphereColor(int index);
std::uint32_t GlowRingColor(int index);
void SpawnGlowSphere(const D3DXVECTOR3& position, int color_index, float size);
void SpawnGlowRing(const D3DXVECTOR3& position, int color_index, float size);
