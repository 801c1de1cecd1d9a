// Sword finishers with pillars and spirals: a pillar of light with orange
// glows at its foot, widening cones and a stream of red smoke; a whirlwind
// cut followed by a double spiral of rising flame puffs over spreading
// ground rings; the blue thunder slash with running bolts and a thunder
// ball; the flame pillar around a rotating blow; and the upward strike with
// two puffs of pale smoke.
#pragma once

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Registers itself; ends with its sixth cone (0.6 s), its pillar and glows
// lasting 1.0 s.
class CSwordSkill04 : public CEffect {
 public:
  CSwordSkill04(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  double m_lifetime = 1.0;
  D3DXVECTOR3 m_position;
  float m_scale;
  int m_cones = 0;
};

// Two opposite flame puffs every 0.01 / spin seconds on a spiral that turns
// `spin` times and widens from half the scale to the scale over its
// lifetime; registers itself.
class CSwordSkill05 : public CEffect {
 public:
  CSwordSkill05(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  double m_lifetime = 1.0;
  D3DXVECTOR3 m_position;
  float m_scale;
  float m_puffSize;
  float m_spin = 2.0f;
  int m_steps = 0;
};

}  // namespace efEffect

void SpawnSwordSkill05(const D3DXVECTOR3& position, float scale);
void SpawnSkillHit10Smoke(const D3DXVECTOR3& position, float scale);
void SpawnThunderSlash(const D3DXVECTOR3& position, float scale);
void SpawnFlamePillar(const D3DXVECTOR3& position, float scale);
// A hundred rising smoke stretches 0.01 s apart, white sparks and the flame
// spiral (the smoke-wreathed finisher).
void SpawnSwordSkill05Smoked(const D3DXVECTOR3& position, float scale);
