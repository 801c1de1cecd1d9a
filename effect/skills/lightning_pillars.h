// Columns of light called down with lightning: the pillar strike (a
// scrolling beam 80 units tall, glows, four bolts down its sides and a stack
// of spinning rings, after an optional start delay) and the storm strike,
// which adds pairs of bolts shooting out in the plane facing the camera with
// flickering glows flung round them.
#pragma once

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

// Grows over the first 5 % of the life, holds, and falls over the last 30 %.
double EasePlateau(double t);

namespace efEffect {

// Ends with its ninth ring, about 0.9 s after its delay. Its pictures wait
// the delay; its owner sets its time to minus the delay for the rings to
// wait as well. Registers itself.
class CYayoiSkill7 : public CEffect {
 public:
  CYayoiSkill7(const D3DXVECTOR3& position, bool blue, double delay, float scale);
  bool Update(double dt) override;

  double m_duration = 1.3;
  D3DXVECTOR3 m_position;
  float m_scale;
  std::uint8_t m_blue;
  int m_ringCount = 0;
  std::uint8_t m_depthTest = 0;
};

// Ends with its twentieth pair of bolts, about 0.4 s. Registers itself.
class CHoumeizan : public CEffect {
 public:
  CHoumeizan(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  double m_duration = 1.0;
  D3DXVECTOR3 m_position;
  float m_scale;
  int m_count = 0;

 private:
  void SpawnStormPair(const D3DXMATRIX& turn);
};

}  // namespace efEffect

// The turn that carries the vertical onto the viewing direction; looking
// straight down or up it turns about (-1, 0, 0) by pi or 0, so the circle it
// turns stays horizontal.
D3DXMATRIX VerticalOntoView(const D3DXVECTOR3& view);
