// Flash-line bursts: three quick flash lines at a point, each a glow that
// starts as a short upright stroke and within 0.2 s flattens into a long,
// slightly tilted line, 0.04 s apart; and the skill hits built around them.
// The yellow set adds a spark fountain, the orange one circles, streaks, a
// flare and rings.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Registers itself and ends with its third line.
class CRazezSkill1 : public CEffect {
 public:
  CRazezSkill1(const D3DXVECTOR3& position, float length, std::uint32_t color, float rotation);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_length;
  std::uint32_t m_color;
  float m_rotation;
  int m_lines = 0;
};

}  // namespace efEffect

// The blue standard hit with rings, two flashes, a glow burst and a line of
// length 70; every size fixed.
void SpawnFlashLineHit(const D3DXVECTOR3& position);
void SpawnFlashLineBurst(const D3DXVECTOR3& position, bool yellow, float size, float length, float rotation);
// A scale of exactly 0 takes 6; line length 40.
void SpawnFlashLineBurstSmall(const D3DXVECTOR3& position, bool yellow, float scale);
// A scale of exactly 0 takes 12: white sparks, shock circles and sounds,
// then the burst with line length 80.
void SpawnFlashLineBurstLarge(const D3DXVECTOR3& position, bool yellow, float scale);
