// Blessings on a unit: the revival (two hanging light columns, falling star
// sparkles for a second, a burst of cross sparkles at 1.2 s, then ten
// rounds of rising wind streaks), the fortune (columns in a pair of colours
// and 0.4 s of sparkles blended between them) and the one-shot sparkle
// burst that opens toward the viewer.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CRevival : public CEffect {
 public:
  // Registers itself, hangs its columns and plays "ef107". A big sparkle
  // size of 0 or less leaves the big sparkle out.
  CRevival(const D3DXVECTOR3& position, int bursts, float big_sparkle, bool light, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  std::int32_t m_count = 0;
  std::int32_t m_bursts;
  float m_bigSparkle;
  bool m_light;
};

class CFortune : public CEffect {
 public:
  // Registers itself; it makes nothing before its first update.
  CFortune(const D3DXVECTOR3& position, std::uint32_t color1, std::uint32_t color2, double column_life,
           float scale);
  bool Update(double dt) override;

  double m_columnLife;
  D3DXVECTOR3 m_position;
  float m_scale;
  std::uint32_t m_color1;
  std::uint32_t m_color2;
  float m_color1f[4];  // red, green and blue brightened by 0.3; alpha
  float m_color2f[4];
  bool m_started = false;
};

}  // namespace efEffect

// Three fortunes 0.3 s apart in three pairs of colours.
void SpawnFortune(const D3DXVECTOR3& position, float scale);
void SpawnSparkleBurst(const D3DXVECTOR3& position, float scale);
