// The skill's ice needle row: a pair of upright crystals every 0.05 s along
// the direction the user faces, each step with glows, wind streaks, a flash
// ring and a sound, every crystal shattering 0.5 s after it appeared.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"

namespace efEffect {

class CIceNeedle2 : public CEffect {
 public:
  // Registers itself; `total` steps of crystals of size `size`.
  CIceNeedle2(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, std::uint32_t total, float size);
  bool Update(double dt) override;

  double m_life = 0.5;
  double m_interval = 0.05;
  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_direction;
  float m_size;
  std::uint32_t m_count = 0;
  std::uint32_t m_total;
};

}  // namespace efEffect
