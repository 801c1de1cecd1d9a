// Heals on a unit and over an area: the double spiral of twinkling crosses
// that winds up around a unit and bursts at its top, the crosses rising all
// over a disc for an area, the small point cure of gathering wind rings and a
// star, and the group heals built from them.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;

namespace efEffect {

class CHealing : public CEffect {
 public:
  // Registers itself and plays "ef071". A colour with alpha 0 ends the heal at
  // its first update.
  CHealing(const D3DXVECTOR3& position, float radius, float height, float size_factor, std::uint32_t color,
           int sparkle_pairs, float big_sparkle_size);
  bool Update(double dt) override;
  void SetPosition(const D3DXVECTOR3* position) override;
  // 0 ends the heal at its next update.
  void SetAlpha(int alpha) override;

  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_radius;
  float m_height;
  float m_crossSize;
  std::uint32_t m_color;
  std::int32_t m_alpha;
  double m_sparkleClock = 0;
  std::int32_t m_sparklePairs;
  std::int32_t m_pairsMade = 0;
  float m_bigSparkleSize;

 protected:
  // The crosses of the rise in this frame (the spiral here, the disc for an
  // area); whether the burst and sparkles may follow.
  virtual void EmitRise(double dt);
  // A twinkling cross at the point; the caller gives it its motion.
  CBillboard* TwinklingCross(const D3DXVECTOR3& at, float* rotation);
  // The burst at 7/15 s and the sparkle phase after it: false once done.
  bool BurstAndSparkles(double dt);
};

// The heal over an area: crosses rise at random points of a disc instead of
// the spiral, then the same burst and six pairs of sparkles.
class CAreaHealing : public CHealing {
 public:
  CAreaHealing(const D3DXVECTOR3& position, float size_factor, float big_sparkle_size, float radius, float height);

 protected:
  void EmitRise(double dt) override;
};

class CPointCure : public CEffect {
 public:
  // Registers itself and plays "ef70z".
  CPointCure(const D3DXVECTOR3& position, float scale, std::uint32_t color, bool star, float star_size);
  bool Update(double dt) override;
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetAlpha(int alpha) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  std::uint32_t m_color;
  std::uint8_t m_star;
  float m_starSize;
};

}  // namespace efEffect

// A group heal: a plain blue (or, gold, violet) heal of size factor 0.9
// without sparkles; the leaves add a "leaf00" shower.
void SpawnGroupHeal(const D3DXVECTOR3& position, float radius, float height);
void SpawnGroupHealGold(const D3DXVECTOR3& position, float radius, float height);
void SpawnGroupHealLeaves(const D3DXVECTOR3& position, float radius, float height);
void SpawnAreaHeal(const D3DXVECTOR3& position, float radius, float height);
void SpawnAreaHealLeaves(const D3DXVECTOR3& position, float radius, float height);
// Forty glows sinking over a disc, forty sparkles sweeping down, and a violet
// heal 0.3 s later.
void SpawnGroupHealGlow(const D3DXVECTOR3& position, float radius, float height);
