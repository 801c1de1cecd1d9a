// Thrown weapons: a weapon sprite rises from the thrower to a launch point,
// hangs there, then flies straight at its target. The spear may trail flame
// puffs, fires launch rings as it leaves, and may end in a fire pillar or an
// impact flash. The volley fans nine burning spears behind the thrower; the
// rain drops thirty spears and swords on a disc around it.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CPRSprite;

namespace efEffect {

class CFireSpear : public CEffect {
 public:
  // Registers itself (appended on effect layer 2). A rise, hold or flight
  // below 0 counts as 0; with no flight the weapon is at the target at the
  // throw. A trail start below 0 means no trail.
  CFireSpear(const char* texture, const D3DXVECTOR3& start, const D3DXVECTOR3& launch_point,
             const D3DXVECTOR3& target, float size, float impact_size, int ring_count, double rise, double hold,
             double flight, double trail_start);
  ~CFireSpear() override;
  bool Update(double dt) override;
  bool Draw() override;

  // One burst of five wind rings stacked along the line of flight and a
  // ring of light, `delay` seconds from now.
  void SpawnLaunchRings(double delay, std::uint32_t color);
  // Where the weapon is at its own time tau.
  D3DXVECTOR3 PathPoint(double tau) const;

  double duration;
  double trailStart;
  float riseFraction;
  float launchFraction;
  D3DXVECTOR3 start;
  D3DXVECTOR3 launchPoint;
  D3DXVECTOR3 target;
  D3DXVECTOR3 direction;
  float size;
  float impactSize;
  std::int32_t ringCount;
  std::uint8_t hasTrail;
  CPRSprite* sprite = nullptr;  // owned, never handed to a batcher

 private:
  void Impact();
};

}  // namespace efEffect

// The points of a single throw: the launch point stands behind the thrower,
// raised 4.5 to 6.5.
D3DXVECTOR3 ThrowLaunchPoint(const D3DXVECTOR3& position, const D3DXVECTOR3& target);
// Effect 436: one spear with three ring bursts at the throw.
void SpawnSpearThrow(const D3DXVECTOR3& position, const D3DXVECTOR3& target);
efEffect::CFireSpear* SpawnThrownWeapon(const char* texture, const D3DXVECTOR3& position, const D3DXVECTOR3& target);
void SpawnFireSpearVolley(const D3DXVECTOR3& position, const D3DXVECTOR3& target, float scale);
void SpawnWeaponRain(const D3DXVECTOR3& position, float scale);
