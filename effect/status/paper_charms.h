// Paper charms thrown by the special moves. Each effect holds one "fuda"
// quad it moves and draws itself: the attack charm flies to its target, the
// binding charm spins to a point where a circle, flames, smoke and a smoke
// burst appear, the thunder charm climbs high, crackles and calls lightning
// down to the ground below it, and the pink charms fly out while hearts
// burst around the thrower.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;

namespace efEffect {

// What the four charms share: the charm they hold, its flight and its draw.
class CCharmEffect : public CEffect {
 public:
  ~CCharmEffect() override;
  bool Draw() override;

  double duration;
  D3DXVECTOR3 start;
  D3DXVECTOR3 end;
  float size;
  float rotation;
  CBillboard* charm = nullptr;  // owned, never handed to a batcher

 protected:
  // Registers itself (appended on effect layer 2) with its charm: a flat
  // oriented quad, or one facing the camera.
  CCharmEffect(double life, const D3DXVECTOR3& from, const D3DXVECTOR3& to, float charm_size, float charm_rotation,
               bool lies_flat, std::uint32_t color);
  // Advances the charm by the step and puts it at the point.
  void PlaceCharm(double dt, const D3DXVECTOR3& at);
};

class CHakutoAttack : public CCharmEffect {
 public:
  CHakutoAttack(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float rotation, double duration, float size);
  bool Update(double dt) override;
};

class CHakutoHold : public CCharmEffect {
 public:
  CHakutoHold(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float rotation, double flight, double hold,
              float size);
  bool Update(double dt) override;

  double flightTime;
  double holdTime;
};

class CHakutoGourai : public CCharmEffect {
 public:
  CHakutoGourai(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float rotation, double rise, double hover,
                float size);
  bool Update(double dt) override;
  // Where the charm is at its own time tau.
  D3DXVECTOR3 PathPoint(double tau) const;

  float riseFraction;

 private:
  void Arrive();
};

// The pink charm of the hearts: three turns in flight.
class CHakutoSexy : public CCharmEffect {
 public:
  CHakutoSexy(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float rotation, double duration, float size);
  bool Update(double dt) override;
};

}  // namespace efEffect

// The heading a charm thrower faces: a quarter turn along the larger of the
// target's x and z distances.
float CharmFacing(const D3DXVECTOR3& position, const D3DXVECTOR3& target);
// Effect 446: 480 hearts and 80 flashes on two turns of a circle of the
// scale's radius, and three pink charms.
void SpawnHakutoHearts(const D3DXVECTOR3& position, float scale);
