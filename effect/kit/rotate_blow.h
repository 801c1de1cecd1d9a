// The whirl of a spinning blow: two wide tubes twist open on the ground, two
// ring waves and a puff of smoke spread round the point, then pale wind
// slashes swirl up one above the other and, in the first half of its life,
// short sparks spray upwards.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Ends 0.3 s before its duration (at its first update for 0.3 s or less);
// its tubes, waves and smoke play on. Registers itself.
class CRotateBlow : public CEffect {
 public:
  CRotateBlow(const D3DXVECTOR3& position, bool blue, double duration, float size, float radius);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_position;
  float m_size;    // the waves, smoke and sparks
  float m_radius;  // the tubes and wind slashes
  std::uint32_t m_color;
  std::uint8_t m_blue;
};

}  // namespace efEffect

// Ground rings, a blue whirl of 0.9 s and its sounds.
void SpawnRotateBlow(const D3DXVECTOR3& position, float scale);
