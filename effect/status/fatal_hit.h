// The fatal hit: white and coloured flashes at the point of impact, two
// bursting stars, a spray of hit streaks and, over the next 0.1 s, three
// X-shaped slashes drawn one after another.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Draws one X of two strokes every 0.04 s; ends in the update that draws
// the third (a long frame draws several at once, never more than three).
class CFatalHit : public CEffect {
 public:
  CFatalHit(const D3DXVECTOR3& position, float length, std::uint32_t color, float angle, float thickness);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_length;  // each stroke's final half length
  std::uint32_t m_color;
  float m_angle;  // added to the strokes' turns of 45 degrees
  float m_thickness;
  std::int32_t m_emitted = 0;
};

}  // namespace efEffect

// The flashes and streaks at once, the slashes after; the main colour's
// alpha shades the flashes and strokes, the streak colour the streaks.
void SpawnFatalHit(const D3DXVECTOR3& position, std::uint32_t color, float scale, std::uint32_t streak_color);
