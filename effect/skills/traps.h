// Traps laid on the battlefield: the spider-web trap that stays on the
// ground until its holder dismisses it (a stain that darkens the floor, a
// web and a ring, drawn by the trap itself, fading over half a second), the
// web closing on a victim, a whirl of wind streaks with sparks, and the
// ground fire that keeps sending up puffs until its holder stops it.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CPrimitive;

namespace efEffect {

class CSetTrap : public CEffect {
 public:
  static constexpr double kFade = 0.5;

  // Registers itself, lays its pieces and plays its sounds.
  CSetTrap(const D3DXVECTOR3& position, float size);
  ~CSetTrap() override;
  // Alpha 0 starts the fade-out; any other alpha does nothing.
  void SetAlpha(int alpha) override;
  bool Update(double dt) override;
  bool Draw() override;

  std::vector<CPrimitive*> m_pieces;  // the stain, the web and the ring, owned
  double m_fadeDuration = 0;
  double m_fadeElapsed = 0;
  std::uint32_t m_stainColor = 0x64FFFFFF;
  std::uint32_t m_webColor = 0xC86464C8;
};

// Unregistered: its holder registers it. Colour alpha 0 or alpha 0 stops it.
class CGroundFire : public CEffect {
 public:
  CGroundFire(const D3DXVECTOR3& position, std::uint32_t color, bool fire, float size, float rise);
  void SetColor(std::uint32_t argb) override;
  void SetAlpha(int alpha) override;
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;
  float m_rise;
  std::uint32_t m_color;
  bool m_fire;
  bool m_stopped = false;
  double m_emissionAge = 0;  // the age new puffs start at (the pre-run's)
};

}  // namespace efEffect

void SpawnWebSnare(const D3DXVECTOR3& position, float size);
// trunc(duration / 0.1) wind streaks 0.1 s apart and twenty sparks.
void SpawnWhirlSparks(const D3DXVECTOR3& position, float size, double duration);
void EmitGroundFireFlame(const D3DXVECTOR3& position, std::uint32_t color, float size, float rise, double duration,
                         double start_age);
void EmitGroundFireSmoke(const D3DXVECTOR3& position, std::uint32_t color, float size, float rise, double duration,
                         double start_age);
// A ground fire run `updates` frames of 1/60 s, its puffs aged as if it had
// been burning `age` seconds.
efEffect::CGroundFire* PreRunGroundFire(efEffect::CGroundFire* fire, int updates, double age);
