// The basic emitters: logic-only effects (layer 16, never drawn) that spawn
// billboards at a fixed interval around a position while they live: an
// energy gathering, a smoke burst, a rolling smoke ball, an explosion, a
// bubbling status cloud, a rotating floor circle and a skill aura; and the
// spawn functions that combine them.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Particles drawn in toward a centre for the duration.
class CConcentrate : public CEffect {
 public:
  CConcentrate(const D3DXVECTOR3& centre, std::uint32_t color, int billboard_layer, double duration, double interval,
               float length, float width);
  bool Update(double dt) override;

  EffectResources m_resources;
  double m_duration;
  double m_interval;
  D3DXVECTOR3 m_centre;
  float m_length;
  float m_width;
  std::uint32_t m_color;
  std::int32_t m_billboardLayer;
};

// A ring of smoke puffs spreading out and rising for 0.6 s.
class CSmoke : public CEffect {
 public:
  CSmoke(const D3DXVECTOR3& centre, float size, std::uint32_t color, const D3DXVECTOR3* velocity, double interval,
         float size_factor, float start_radius);
  bool Update(double dt) override;

  EffectResources m_resources;
  D3DXVECTOR3 m_centre;
  float m_sizeFactor;
  double m_interval;
  float m_startRadius;
  float m_size;
  std::uint32_t m_color;
  std::int32_t m_baseAlpha;
  std::uint8_t m_hasVelocity;
  D3DXVECTOR3 m_velocity{0, 0, 0};
};

// Trios of puffs rolling out of a centre, alternating two colours.
class CSmokeBall : public CEffect {
 public:
  CSmokeBall(const D3DXVECTOR3& centre, std::uint32_t color_a, std::uint32_t color_b, double speed);
  bool Update(double dt) override;

  D3DXVECTOR3 m_centre;
  std::uint32_t m_colorA;
  std::uint32_t m_colorB;
  double m_speed;
  std::uint8_t m_toggle = 0;  // set: the next trio takes colour A
};

// Flames spreading from a centre, on a growing ring or scattered.
class CExplode : public CEffect {
 public:
  // An end radius of the largest float scatters the flames instead.
  static constexpr float kScatter = 3.4028235e38f;

  CExplode(const D3DXVECTOR3& centre, float end_radius, bool sphere, std::uint32_t color, std::uint32_t flame_masks,
           bool flame_depth_test, double duration, float flame_size, float start_radius);
  bool Update(double dt) override;

  EffectResources m_resources;
  double m_duration;
  D3DXVECTOR3 m_centre;
  float m_flameSize;
  float m_startRadius;
  float m_endRadius;
  std::uint8_t m_sphere;
  std::uint32_t m_color;
  std::uint32_t m_flameMasks;
  std::int32_t m_flameCount = 0;
  double m_interval;
  std::uint8_t m_flameDepthTest;
};

// A bubbling cloud of puffs and bubbles over a status change.
class CBatStatus : public CEffect {
 public:
  CBatStatus(const D3DXVECTOR3& centre, std::uint32_t puff_color, std::uint32_t bubble_color, int bubble_layer);
  bool Update(double dt) override;

  EffectResources m_resources;
  D3DXVECTOR3 m_centre;
  std::uint32_t m_puffColor;
  std::uint32_t m_bubbleColor;
  std::int32_t m_bubbleLayer;
};

// A spinning floor circle laid down every 0.1 s. It ends once its life has
// passed while its ending flag is set; a non-zero alpha holds it.
class CMagicSquare : public CEffect {
 public:
  CMagicSquare(const D3DXVECTOR3& position, std::uint32_t color, float spin_speed, float size, double life);
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetAlpha(int alpha) override;
  bool Update(double dt) override;

  std::uint8_t m_ending = 1;
  double m_life;
  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color;
  float m_spinSpeed;
};

// Rising streaks and four expanding rings; an alpha of 0 ends it.
class CSkill : public CEffect {
 public:
  CSkill(const D3DXVECTOR3& position, std::uint32_t color, float size, float height, double speed);
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetAlpha(int alpha) override;
  bool Update(double dt) override;
  // One expanding ring of the aura (none when its mesh cannot be built).
  void SpawnSkillRing();

  std::uint8_t m_ending = 0;
  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_size;
  float m_height;
  std::int32_t m_ringCount = 0;
  std::uint32_t m_color;
  double m_speed;
};

}  // namespace efEffect

// A smoke burst that plays only the last two thirds of its emission.
efEffect::CSmoke* SpawnSmokeCloud(const D3DXVECTOR3& centre, float size, std::uint32_t color);
// The rolling smoke ball and, from half a second on, a wall of 600 puffs over
// a disc across the line of sight, veiling the view.
void SpawnSmokeBall(const D3DXVECTOR3& position);
// Three puffs 120 degrees apart around a random start angle.
bool SpawnSmokeBallPuffs(const D3DXVECTOR3& centre, std::uint32_t color, float size, const D3DXVECTOR3* velocity,
                         double start_time, double speed);
// One flame of an explosion (counted even when its piece is refused).
void SpawnExplodeFlame(efEffect::CExplode& explode, const D3DXVECTOR3& position);

// Two ring waves, two smoke bursts, the flames on a ring growing to the
// size, and the explosion sounds.
void SpawnExplosion(const D3DXVECTOR3& centre, std::uint32_t color, float size);

// Bubbles on a disc (none for a count of 0 or less), smoke puffs and four
// smoke columns.
void SpawnBubbleCloud(const D3DXVECTOR3& position, std::uint32_t color, float scale, int count);
void SpawnBatStatusWithSmoke(const D3DXVECTOR3& centre, std::uint32_t puff_color, float height, float smoke_size,
                             std::uint32_t bubble_color, int bubble_layer);
void SpawnBatStatusBurst(const D3DXVECTOR3& centre, std::uint32_t puff_color, float height, float size,
                         std::uint32_t bubble_color, int bubble_layer);
void SpawnBatStatusBurstBlack(const D3DXVECTOR3& centre, float size);
void SpawnBatStatusBurstYellow(const D3DXVECTOR3& centre, float size);
void SpawnBatStatusRainbow(const D3DXVECTOR3& centre, float size);
