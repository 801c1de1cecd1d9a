// The fire projectiles: the shot thrown sideways from the caster (straight,
// or lobbed onto the ground where it can leave two rows of ground flames),
// the ball shot down at a slant onto the ground, the ball spiralling out
// around its start and the breath ball aimed by a fraction of a half turn.
// Each flies an unseen proxy billboard that carries it and hands one
// "smoke" afterimage ball to the batcher along the same path; the effect
// trails smoke puffs from the proxy every 0.025 s.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/billboard_track.h"
#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct EffectRequest;

// The drawn ball of a fire projectile: a "smoke" afterimage ball of the
// flight time on layer 5 that follows `path` (A and B its values), shrinks to
// nothing and fades in over the first tenth; null when its layer refuses it.
CBillboard* SpawnFireBallPiece(const D3DXVECTOR3& start, float size, std::uint32_t color, double flight_time,
                               TrackInterpolator path, const float (&a)[3], const float (&b)[3], bool depth_test);
// The unseen proxy that carries a projectile along `path`; never handed to a
// batcher, so its owner advances and deletes it.
CBillboard* NewFireProxy(const D3DXVECTOR3& start, float size, std::uint32_t color, double flight_time,
                         TrackInterpolator path, const float (&a)[3], const float (&b)[3]);

namespace efEffect {

// What the fire projectiles share: the flight, the path's ends, the ball's
// size and colour, and the proxy (null when there is none, which ends the
// effect at its first update).
class CFireFlight : public CEffect {
 public:
  CFireFlight(int layer, double time, int register_kind, float size, std::uint32_t color);
  ~CFireFlight() override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  double m_flightTime = 0;
  D3DXVECTOR3 m_start{0, 0, 0};
  D3DXVECTOR3 m_target{0, 0, 0};
  float m_size;
  std::uint32_t m_color;
  CBillboard* m_proxy = nullptr;

  // The landing on the ground plane of a ball shot from the start along the
  // target's direction at 20 units a second: the target, the flight time
  // and the proxy and ball, with sounds. A direction that never reaches the
  // ground from above leaves the ball unbuilt (it ends at its first update).
  void LaunchToGround(const D3DXVECTOR3& direction);
  // The smoke trail of the proxy's position for this step.
  void TrailSmoke(double dt, bool depth_test);
};

// Flies the proxy and trails smoke; false once the flight has ended.
bool FireBallUpdate(CFireFlight& ball, double dt);

class CFireShoot : public CFireFlight {
 public:
  // a = 1 shoots toward +x, -1 toward -x; a speed of 0 is 20 and a flight
  // time of 0 is 1; a height above 0 lobs the shot onto the ground.
  CFireShoot(float angle, float size, const D3DXVECTOR3& position, std::uint32_t color, float speed,
             float flight_time, float height, bool ground_flames, double start_time);
  ~CFireShoot() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  // The ground flames the lobbed shot leaves where it lands.
  std::vector<CEffect*> m_children;
};

class CFireBall : public CFireFlight {
 public:
  CFireBall(float dx, float size, const D3DXVECTOR3& position, std::uint32_t color, float dy, double start_time);
  bool Update(double dt) override { return FireBallUpdate(*this, dt); }
};

class CRotateFireBall : public CFireFlight {
 public:
  // One outward spiral turn in 3 s from the angle 2 pi k, anticlockwise for
  // k >= 0.
  CRotateFireBall(float size, const D3DXVECTOR3& position, float turn_offset, double start_time);
  bool Update(double dt) override { return FireBallUpdate(*this, dt); }
};

class CFireBreath2 : public CFireFlight {
 public:
  // Aimed at -pi f, mirrored to the other side for s < 0.
  CFireBreath2(float side, float size, const D3DXVECTOR3& position, std::uint32_t color, float fraction,
               double start_time);
  bool Update(double dt) override { return FireBallUpdate(*this, dt); }
};

}  // namespace efEffect

efEffect::CFireShoot* SpawnFireShot(const EffectRequest& request, std::uint32_t color, bool lob, int ground_flames);
efEffect::CFireShoot* SpawnFireShotWithFlash(const EffectRequest& request);
