// Pictures made of light: a beam fired along a heading (a cone whose red
// tip shoots out while it narrows to a line, ten pairs of funnel rings
// further out each time, thin orange streaks along it), with the discs and
// line of red glows that start it; a slowly turning yin-yang sigil on the
// ground with grey rings, streaks and glows; and a standing glow of yellow
// light its holder can pause, resume and end.
#pragma once

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Registers itself; ends with its tenth ring pair (or a ring that cannot be
// built).
class CVivevSkill7 : public CEffect {
 public:
  CVivevSkill7(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_direction;
  float m_scale;
  int m_pairs = 0;
  // Turns (0, 1, 0) onto the direction.
  D3DXMATRIX m_turn;
};

// Registered and handed to its holder; never ends by itself.
class CYinyang : public CEffect {
 public:
  CYinyang(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  bool m_ringToggle = false, m_streakToggle = false, m_glowToggle = false;
};

// Registered and handed to its holder: an alpha of 0 ends it at its next
// update, a switch of 0 pauses it.
class CFlowerLight : public CEffect {
 public:
  CFlowerLight(const D3DXVECTOR3& position, float scale);
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetScale(float scale) override;
  void SetAlpha(int alpha) override;
  bool SetSwitch(int on, int unused) override;
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  bool m_on = true;
  bool m_finish = false;
};

}  // namespace efEffect

// A size of 0 takes 6; smoke adds 32 rising puffs along the glow line.
void SpawnRingBurstSkill(const D3DXVECTOR3& position, bool smoke, float angle, float size);
