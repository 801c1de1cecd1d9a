// The thunder spiral: two beam trails growing from a centre in a double
// spiral, one the mirror of the other, turning one and a half turns while
// their radius grows to its full size; bolts crackle along the newest stretch
// of both arms and sparks blink along them. The spiral keeps its arms out of
// the effect table, advancing, drawing and deleting them itself.
#pragma once

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CEffectBeam;

namespace efEffect {

class CThunderBeam : public CEffect {
 public:
  // Registers itself. Purple arms take the blue beam picture; the kept
  // default lets the bolts keep the default bolt picture.
  CThunderBeam(const D3DXVECTOR3& centre, float start_angle, bool purple, bool keep_default_bolt_texture,
               double duration, float beam_width, float radius);
  ~CThunderBeam() override;
  bool Update(double dt) override;
  bool Draw() override;

  // The spiral's offset from the centre at the share g of its growth
  // (clamped to at most 1, not below 0).
  D3DXVECTOR3 Offset(double g) const;

  CEffectBeam* m_arms[2] = {nullptr, nullptr};
  double m_duration;
  D3DXVECTOR3 m_centre;
  float m_width;
  float m_radius;
  float m_startAngle;
  bool m_purple;
  bool m_keepBoltTexture;
  bool m_finished = false;
};

}  // namespace efEffect
