// The smoke a status change shows on a unit: poison (a smoke burst, then
// rising bubbles), a failed item (a smoke burst) and blindness (ten bubble
// clouds without bubbles); and the compositions built from them: the poison
// clouds, the poison strike, spider webs, the dark spiral and the blast
// bursts. Each class registers itself and ends by itself; nobody keeps it.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Smoke every 0.04 s up to 0.6 s, bubbles from 0.6 s; ends at 1.2 s.
class CBatPoison : public CEffect {
 public:
  CBatPoison(const D3DXVECTOR3& position, float scale, float height, std::uint32_t smoke_color,
             std::uint32_t bubble_color, int bubble_layer);
  bool Update(double dt) override;

  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_scale;
  float m_height;
  std::uint32_t m_smokeColor;
  std::uint32_t m_bubbleColor;
  std::int32_t m_bubbleLayer;
};

// Its sounds at 0.01 s, smoke every 0.02 s; ends at 1.2 s.
class CBatFailItem : public CEffect {
 public:
  CBatFailItem(const D3DXVECTOR3& position, float scale, float height, std::uint32_t smoke_color);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  float m_height;
  std::uint32_t m_smokeColor;
};

// A smoke cloud at once and on each 0.1 s boundary; ends with the tenth.
class CBatBlind : public CEffect {
 public:
  CBatBlind(const D3DXVECTOR3& position, float scale, std::uint32_t color);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  std::uint32_t m_color;
  std::int32_t m_count = 0;
};

}  // namespace efEffect

// One smoke trio of the poison's smoke phase around the position.
void SpawnStatusSmokeTrio(const D3DXVECTOR3& position, float scale, float height, std::uint32_t color);

void SpawnPoisonCloud(const D3DXVECTOR3& position, float scale);
void SpawnPoisonCloudGlow(const D3DXVECTOR3& position, float scale);
void SpawnPoisonBubbles(const D3DXVECTOR3& position, float scale);
void SpawnPoisonCloudLarge(const D3DXVECTOR3& position, float scale);
void SpawnPoisonStrike(const D3DXVECTOR3& position, float scale);
void SpawnSpiderWebs(const D3DXVECTOR3& position, float scale);
// 200 steps of four puffs winding in over the delay in the plane facing the
// viewer, then a black and a purple poison cloud after the delay.
void SpawnDarkSpiral(const D3DXVECTOR3& position, float scale, float radius, float winding, double delay);
void SpawnBlastBurst(const D3DXVECTOR3& position, float scale);
void SpawnBlastBurstWithStreaks(const D3DXVECTOR3& position, float scale);
// Two poison clouds at once, a dark one on layer 2 and one in the colour.
void SpawnTwinPoison(const D3DXVECTOR3& position, float scale, std::uint32_t color);
