// Support magic's pictures: a lasting enchantment, a column of light streaks
// rising round a unit for as long as its holder keeps it; the streak on its
// own; a one-shot star flash where a support effect lands; and a gathering of
// light with rings.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Never ends by itself: its holder moves it, drives or registers it and
// deletes it. Its streaks rise on layer 5.
class CEffectEnchant : public CEffect {
 public:
  CEffectEnchant(const D3DXVECTOR3& position, std::uint32_t color, float size);
  void SetPosition(const D3DXVECTOR3* position) override;
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color;  // an RGB of 0 takes the colour cycle
};

}  // namespace efEffect

// The seven colours a streak of RGB 0 takes in turn. The cycle goes on
// across every user for the whole run; the reset is for tests.
std::uint32_t NextEnchantColor();
void ResetEnchantColorCycle();

// A "ball_02" streak rising from a ring of the reach round the position
// along its flight, 0.4 s long, without depth test.
void SpawnEnchantStreak(const D3DXVECTOR3& position, std::uint32_t color, float reach, float size);
// Rises fast to 1 by 0.15, holds to 0.6 and falls back to 0 at 1.
double EaseRiseHoldFall(double t);
// A star of a cross, two crossed shines, a glow and a late ring that swell,
// hold and shrink back, with its chime.
void SpawnCrossFlash(const D3DXVECTOR3& position, std::uint32_t color, float size);
// Three pairs of gathering rings 0.06 s apart and three concentrations in
// the variant's colour (1 to 6; any other white).
void SpawnConcentrateRings(const D3DXVECTOR3& position, int variant);
