// The combo burst: a flash at a unit's feet, a fountain of light streaks
// around it and two sets of widening cones and rings, about 0.4 s long.
#pragma once

#include <cstdint>

#include "effect/effect.h"

namespace efEffect {

class CCombo : public CEffect {
 public:
  // Colour 1 paints the flash, the first cones and rings; colour 2 the
  // streaks and the second set. Registers itself.
  CCombo(const D3DXVECTOR3& position, std::uint32_t color1, std::uint32_t color2, bool with_sound, int picture_layer,
         float size);
  bool Update(double dt) override;

  double m_waveDuration = 0.35;
  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color1;
  std::uint32_t m_color2;
  int m_pictureLayer;
  std::uint32_t m_firstWaves = 0;
  std::uint32_t m_secondWaves = 0;
  std::uint8_t m_withSound;
  std::uint8_t m_started = 0;

 private:
  void SpawnStreak();
  // One widening cone; `scale`, `end_scale`, `rect_u` and the mesh differ
  // between the two sets.
  void SpawnCone(std::uint32_t color, float alpha_factor, const D3DXVECTOR3& scale, const D3DXVECTOR3& end_scale,
                 float rect_u, std::uint32_t segments, float first_radius);
};

}  // namespace efEffect
