// The falling stone: one large rock of an effect field model that moves from
// a start point over a fixed time, dropping (or rising) with the square of
// its age while it turns about the vertical axis at a constant rate. It
// draws nothing itself: the field renderer shows its model where the stone
// places it each update. The boss moves throw many of them.
#pragma once

#include "effect/effect.h"
#include "effect/kit/effect_field_model.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CCatasStone : public CEffect {
 public:
  // Registers itself and loads the model afresh; without a model it ends at
  // its first update. The model stays hidden (scale 0) until that update.
  CCatasStone(const char* model_name, const D3DXVECTOR3& scale, const D3DXVECTOR3& start, float fall, float spin,
              double duration);
  bool Update(double dt) override;

  // The stone's world matrix at the current point and angle.
  D3DXMATRIX WorldMatrix() const;

  EffectFieldModel m_model;
  double m_duration;
  D3DXVECTOR3 m_start;
  D3DXVECTOR3 m_point;
  D3DXVECTOR3 m_scale;
  float m_fall;  // the drop in y over the whole duration (negative falls)
  float m_startAngle;
  float m_angle;
  float m_spin;  // the turn in radians over the whole duration
};

}  // namespace efEffect
