// The glowing marker on a trap's floor cell: a dark shadow disc, a slowly
// turning ring and, by kind, rising sparks with pulsing discs, translucent
// domes or twinkling crosses. It never ends by itself: the factory hands it
// back unregistered and its holder registers it, steers it through its
// setters (position, size, colour, level) and deletes it when the trap goes.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CTrap : public CEffect {
 public:
  // Unregistered. A colour without red, green or blue is drawn white on
  // layer 6.
  CTrap(const D3DXVECTOR3& position, std::uint32_t color, std::uint8_t crosses, std::uint8_t domes, float size);
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetScale(float scale) override;
  void SetColor(std::uint32_t argb) override;
  // The level 0 to 255 scales every alpha; 0 stops the emission.
  void SetAlpha(int alpha) override;
  bool Update(double dt) override;

  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color;
  std::int32_t m_level = 255;
  std::int32_t m_billboardLayer = 5;
  std::uint8_t m_crosses;
  std::uint8_t m_domes;
};

}  // namespace efEffect

// One step of a marker's emission at `time` after a step of `step` seconds.
void EmitTrapParticles(int level, int layer, bool crosses, bool domes, double time, double step,
                       const D3DXVECTOR3& position, std::uint32_t color, float size);
