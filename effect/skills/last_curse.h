// The last curse: a dark curse that gathers for three seconds of its own
// clock (dark glows streaming in, a swelling core, then a widening swirl of
// streaks), then three collapsing rings close in, the curse bursts into a
// wide flat flash with an explosion and the screen fades through black. Its
// clock runs at twice the frame's rate.
#pragma once

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CLastCurse : public CEffect {
 public:
  // Registers itself; k is a tenth of the request's scale.
  CLastCurse(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  int m_phase = 0;
  D3DXVECTOR3 m_position;
  float m_k;
  double m_previous = 0;
};

}  // namespace efEffect
