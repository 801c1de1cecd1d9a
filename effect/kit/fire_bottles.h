// Fire on the ground: the bursting fire bottle (a smoke column, fire balls
// thrown out in hops and up to three flaring rings), the fire of the fire
// skills (the same with depth testing, two faster rings and a shorter life)
// and the flame that flies to its target trailing smoke; and the presets that
// play a bottle's sounds and throw one of three strengths.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// What the bottle and the fire share: a smoke puff every 0.01 s, a ball
// every interval until the count is thrown and a ring every ring interval
// until the ring limit. The bottle and the fire register themselves once
// built, so the table takes them in as what they are.
class CBurningGround : public CEffect {
 public:
  struct Timing {
    int ring_limit;
    double ring_interval;
    double life;
    bool depth_test;
  };

  CBurningGround(const Timing& timing, const D3DXVECTOR3& position, float smoke_size, float ring_size, float ball_size,
              float throw_distance, int ball_count, std::uint32_t smoke_color, std::uint32_t ball_color,
              bool layer3, double ball_interval, double ball_duration);
  bool Update(double dt) override;

  Timing m_timing;
  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_smokeSize;
  float m_ringSize;  // 0: no rings
  int m_ringsMade = 0;
  double m_ballInterval;  // 0: no balls
  double m_ballDuration;
  float m_ballSize;
  float m_throwDistance;
  int m_ballsThrown = 0;
  int m_ballCount;
  std::uint32_t m_smokeColor;
  std::uint32_t m_ballColor;
  bool m_layer3;

 private:
  int PieceLayer() const { return m_layer3 ? 3 : 5; }
  void ThrowBall();
  void SpawnRing();
};

// Three rings 0.18 s apart, drawn over the scene; ends at 0.8 s.
class CMolotov : public CBurningGround {
 public:
  CMolotov(const D3DXVECTOR3& position, float smoke_size, float ring_size, float ball_size, float throw_distance,
           int ball_count, std::uint32_t smoke_color, std::uint32_t ball_color, double ball_interval,
           double ball_duration);
};

// Two rings 0.1 s apart, depth tested, on layer 3 when asked; ends at 0.5 s.
class CFire : public CBurningGround {
 public:
  CFire(const D3DXVECTOR3& position, float smoke_size, float ring_size, float ball_size, float throw_distance,
        int ball_count, std::uint32_t smoke_color, std::uint32_t ball_color, bool layer3, double ball_interval,
        double ball_duration);
};

// A flame flying from the start to the target over the flight time with
// smoke puffs along the way; a flight time of 0 ends at its first tick.
class CMoveFire : public CEffect {
 public:
  CMoveFire(const D3DXVECTOR3& start, const D3DXVECTOR3& target, std::uint32_t color, double flight_time,
            float size);
  bool Update(double dt) override;

  EffectResources m_resources;
  double m_flightTime;
  D3DXVECTOR3 m_start;
  D3DXVECTOR3 m_target;
  float m_size;
  std::uint32_t m_color;
};

}  // namespace efEffect

// The bottle's sounds, then a bottle of the scale's strength.
void SpawnMolotovSmall(const D3DXVECTOR3& position, float scale);
void SpawnMolotovMedium(const D3DXVECTOR3& position, float scale);
// Three flat ground rings first.
void SpawnMolotovLarge(const D3DXVECTOR3& position, float scale);
// The large bottle's ground rings: two "circle_11" of the ring colour and
// size 0.1 s and 0.18 s late, one white "circle_04" of the wide size 0.1 s
// late.
void SpawnMolotovGroundRings(const D3DXVECTOR3& position, std::uint32_t color, float size, float wide_size);
