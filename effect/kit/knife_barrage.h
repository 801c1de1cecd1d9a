// The quick-blade skills: a dashing cut whose knife hit bursts 0.15 s later
// at the far end, barrages of knife hits round a point at short intervals,
// crossed hits, three hit flares in a slanted row across the view and the
// spiral slash of flame puffs that ends in such a row.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Waits 0.15 s, makes the knife hit at its point and ends. Registers itself.
class CKnifeSkill04 : public CEffect {
 public:
  CKnifeSkill04(const D3DXVECTOR3& hit_point, float scale);
  bool Update(double dt) override;

  double m_lifetime = 1.0;
  D3DXVECTOR3 m_hitPoint;
  float m_scale;
};

}  // namespace efEffect

// The "wind_00" slash sweeping round in front of the user and the delayed hit.
void SpawnKnifeSkill04(const D3DXVECTOR3& position, float scale, float angle);
// Hits crossing at right angles, `interval` apart (a count of 0 or less is
// 2, an interval of 0 or less 0.2 s).
void SpawnKnifeCrossHits(const D3DXVECTOR3& position, int count, float scale, double interval);
// Hits on a ring round and above the point, `interval` apart; with streaks,
// sprays of streaks along each.
void SpawnKnifeBarrage(const D3DXVECTOR3& position, int count, float scale, bool streaks, std::uint32_t color,
                       double interval);
void SpawnKnifeBarrage16(const D3DXVECTOR3& position, float scale);
// A count of 0 or less is 6, an interval of 0 or less 0.06 s.
void SpawnKnifeBarrageSlow(const D3DXVECTOR3& position, int count, float scale, double interval);
// A count of 0 or less is 16, an interval of 0 or less 0.03 s.
void SpawnKnifeBarrageFast(const D3DXVECTOR3& position, int count, float scale, double interval);
// Three hit flares in a row slanted by the angle across the view, 0.025 s
// apart; returns 0.025, the delay for what follows the flares.
double SpawnTripleFlare(const D3DXVECTOR3& position, std::uint32_t color_a, float scale, float angle,
                        std::uint32_t color_b);
// Four arms of flame puffs unwinding half a turn, then a row of flares.
void SpawnSpiralSlash(const D3DXVECTOR3& position, float scale, float angle);
