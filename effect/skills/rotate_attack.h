// Two sword skills: the whirlwind cut, two cones of light spinning against
// each other round the user with a whirling slash and sprays of hit streaks;
// and the sword stroke in front of the user, three blade flashes, a stream of
// rising slivers and, in its strong form, three bolts arcing over the blade.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CEffectModel;

namespace efEffect {

// Lives the duration less 0.3 s (at once over for 0.3 s or less) while its
// cones spin for the whole duration. Registers itself.
class CRotateAttack : public CEffect {
 public:
  CRotateAttack(const D3DXVECTOR3& position, std::uint32_t streak_color, std::uint32_t cone_color,
                std::uint32_t ring_color, double duration, float radius, float ring_size);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_position;
  float m_radius;
  std::uint32_t m_streakColor;
};

// Lives 0.6 s along the facing angle (radians about the vertical).
class CSwordSkill : public CEffect {
 public:
  CSwordSkill(const D3DXVECTOR3& position, float facing, bool lightning, float size, float height);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;    // the stroke's reach
  float m_height;  // how high the slivers rise
  float m_facing;
  std::uint8_t m_lightning;
  int m_count = 0;  // blade flashes made

 private:
  void SpawnBladeFlash(const D3DXVECTOR3& middle);
  void SpawnSliver(const D3DXVECTOR3& middle, const D3DXVECTOR3& forward);
};

}  // namespace efEffect

// A cone of light standing on the position, turned by the spin over its
// life; null, with nothing left behind, when its mesh cannot be built.
CEffectModel* SpawnSpinCone(const D3DXVECTOR3& position, std::uint32_t color, float width, float height, float spin,
                            double duration);
// Ground rings, the whirlwind cut and its sounds.
void SpawnRotateAttack(const D3DXVECTOR3& position, float scale);
// That, with a second, wider whirl.
void SpawnDoubleRotateAttack(const D3DXVECTOR3& position, float scale);
