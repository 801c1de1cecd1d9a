// A lowered status (streaks falling past the unit, 60 of them every
// 0.015 s) and a cured one (cross and disc sparkles rising and spinning up
// for about 0.4 s), with the spawn functions that lead into them.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CDowner : public CEffect {
 public:
  // Registers itself and plays "ef064" and "ef098".
  CDowner(const D3DXVECTOR3& position, std::uint32_t color, float height, float radius);
  // Later streaks fall around the new position.
  void SetPosition(const D3DXVECTOR3* position) override;
  bool Update(double dt) override;

  static constexpr int kStreaks = 60;

  D3DXVECTOR3 m_position;
  float m_height;
  float m_radius;
  std::uint32_t m_color;
  std::int32_t m_count = 0;
};

class CCureBadStatus : public CEffect {
 public:
  // Registers itself and plays "ef109". A spread above 1 triples the rate
  // and scatters the sparkles over a disc of that radius.
  CCureBadStatus(const D3DXVECTOR3& position, std::uint32_t color, float spread, float scale);
  bool Update(double dt) override;

  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_unit;
  float m_spread;
  std::uint32_t m_color;
  bool m_tinted;
};

}  // namespace efEffect

void SpawnDownerRed(const D3DXVECTOR3& position, float scale);
void SpawnDownerOrange(const D3DXVECTOR3& position, float scale);
// 40 cross sparkles twinkling from high to low, then a blue downer.
void SpawnDownerSparkle(const D3DXVECTOR3& position, float scale);
void SpawnCureSparkles(const D3DXVECTOR3& position, float scale);
// 60 light streaks dropping onto the ground, then the cure 0.6 s later.
void SpawnAreaCure(const D3DXVECTOR3& position, float scale);
