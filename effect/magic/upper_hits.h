// Blows that knock their target up or down: a ring flash, glowing balls
// thrown under gravity, and for a short while a trail of small exploding
// twinkle bombs climbing (or falling) from the point while thin sparks
// spray out; and the bursts that complete them: spark sprays thrown
// sideways, stone chips, thunder bolts, a side hit with a row of smoke
// puffs, and the ice thrust.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

struct EffectRequest;

namespace efEffect {
class CHitThrust2;
class CLightningVolt;

// A double flash that bursts into twenty glowing balls three times from
// 0.6 of its life; it ends at 0.9 of it.
class CTwinkleBom : public CEffect {
 public:
  CTwinkleBom(const D3DXVECTOR3& position, std::uint32_t color, float spread, double life, float size);
  bool Update(double dt) override;

  double m_life;
  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color;
  float m_spread;
  bool m_started = false;
};

// The upper hit that rises or falls and leans with the side factor (the
// request's angle); warm orange or purple.
class CUpperHitEx : public CEffect {
 public:
  CUpperHitEx(const D3DXVECTOR3& position, float side, float scale, bool rising, bool warm);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_side;
  float m_scale;
  std::int32_t m_twinkles = 0;
  bool m_rising;
  bool m_warm;
};

// The larger upper hit, always rising straight up; blue or orange.
class CUpperHitEx2 : public CEffect {
 public:
  CUpperHitEx2(const D3DXVECTOR3& position, float scale, bool blue);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  std::int32_t m_twinkles = 0;
  bool m_blue;
};

}  // namespace efEffect

// The bursts read the request's position, scale, angle (a signed sideways
// factor), param1 (a length) and param2 (a delay).
void SpawnUpperSparks(const EffectRequest& request);
void SpawnUpperSparksWide(const EffectRequest& request);
void SpawnThunderUpper(const EffectRequest& request);
void SpawnStoneUpper(const EffectRequest& request);
void SpawnSideSmokeSparks(const EffectRequest& request);
// Returns the lightning strike it ends with (registered).
efEffect::CLightningVolt* SpawnThunderSideHit(const EffectRequest& request);
// Ice shards, sparks and sounds, then the cold thrust, which it returns.
efEffect::CHitThrust2* SpawnIceThrust(const EffectRequest& request);
