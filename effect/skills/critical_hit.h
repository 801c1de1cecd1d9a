// The critical strike: after a short gathering of glows, two quick slashes
// turned towards the camera, each with a ring, a flash and a spray of sparks.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Strikes in the frames that reach 0.01 s and 0.15 s and ends with the
// second. Registers itself.
class CCriticalHit : public CEffect {
 public:
  CCriticalHit(const D3DXVECTOR3& position, float scale, std::uint32_t slash_color, std::uint32_t flash_color);
  bool Update(double dt) override;
  // The three flash billboards of a strike.
  void SpawnFlash();

  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_scale;
  std::uint32_t m_slashColor;
  std::uint32_t m_flashColor;
  int m_strikesMade = 0;

 private:
  void Strike();
};

}  // namespace efEffect

// 24 "ball_03" sparks flying out from the position to about 1.35 sizes.
void SpawnCriticalSparks(const D3DXVECTOR3& position, std::uint32_t color, float size);
