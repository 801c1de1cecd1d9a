// The falling strike and the shock pulse: a heavy model dropped from high
// above onto the unit, squashed on impact with dust and ring waves and
// faded out; and two waves of shrinking blue-and-orange tubes and rings
// sent out of a point with ring waves and white dust.
#pragma once

#include "effect/effect.h"
#include "effect/kit/effect_field_model.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CVorlStrike : public CEffect {
 public:
  // Registers itself; the model is loaded by the caller (the request's body).
  CVorlStrike(const D3DXVECTOR3& position, float scale, float angle);
  bool Update(double dt) override;

  EffectFieldModel m_model;
  double m_drop = 0.5, m_squash = 0.5, m_fade = 0.5;
  float m_modelScale;
  float m_size;
  D3DXVECTOR3 m_position;
  float m_height = 25.0f;
  float m_turn;
  bool m_landed = false;
};

}  // namespace efEffect

// The strike of the request: the model "effect\obj033" loaded afresh and
// hidden (scale 0) 25 above the position until the strike's first update.
efEffect::CVorlStrike* SpawnVorlStrike(const D3DXVECTOR3& position, float scale, float angle);
void SpawnShockPulse(const D3DXVECTOR3& position, float size);
