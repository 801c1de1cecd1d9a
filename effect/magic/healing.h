// Recovery on a unit: a double helix of crosses or light balls winding up
// around it, a burst of twinkling crosses from its top and cross sparkles
// around the upper body; and a short drizzle of crosses an aura keeps.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "effect/kit/drifting_pieces.h"

namespace efEffect {

class CHeal : public CEffect {
 public:
  // `radius` scales the helix, `size` its particles. Registers itself.
  CHeal(const D3DXVECTOR3& position, std::uint32_t color, int sparkle_count, bool cross_mode, float radius,
        float size);
  bool Update(double dt) override;
  void SetAlpha(int alpha) override;

  EffectResources m_resources;
  int m_phase = 0;
  D3DXVECTOR3 m_position;
  float m_radius;
  float m_size;
  std::uint32_t m_color;
  std::uint32_t m_clearColor;
  int m_alpha;
  int m_sparkleCount;
  int m_sparklesDone = 0;
  std::uint8_t m_crossMode;
  std::uint8_t m_stopped = 0;

 private:
  bool UpdateHelix(double dt);
  bool UpdateSparkles(double dt);
  void SpawnHelixParticle(const D3DXVECTOR3& at);
  void SpawnBurstParticle();
};

// Not registered by its constructor: the aura that holds it registers it.
class CSimpleHeal : public CEffect {
 public:
  CSimpleHeal(const D3DXVECTOR3& position, float size);
  bool Update(double dt) override;
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetAlpha(int alpha) override;

  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_rgb = 0x5050F0;
  int m_alpha = 200;
  int m_sparkleCount = 2;
  int m_sparklesDone = 0;
  std::uint8_t m_stopped = 0;
};

}  // namespace efEffect
