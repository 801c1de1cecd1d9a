// The wind spells: the tall tornado of winding rings with whirls at half
// height, the smaller tornado that travels sideways, and the sonic wind burst
// of shrinking whirls, a hit burst and two ring waves. Their single pieces
// (the orbiting ring, the whirl, the travelling tornado's particle) are
// spawn functions of their own; the fire storm winds its rings too.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "effect/billboard_track.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/tornado_ring.h"
#include "effect/kit/wind_sonic.h"

class CBillboard;

// A travelling tornado's particle: one turn a second around an axis that
// drifts by d along x over the life.
bool SpawnMoveTornadoParticle(const D3DXVECTOR3& axis_point, float start_size, float end_size, float orbit_radius,
                              float start_angle, float drift, double duration);
void SpawnWindSonic(const D3DXVECTOR3& position, float scale);
void SpawnWindSonicStreaked(const D3DXVECTOR3& position, float scale);

// The orbit of TrackOrbit around an axis drifting along x: A and B hold the
// angle, the drift and the radius.
bool TrackOrbitDrift(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                     const float* a, const float* b);

namespace efEffect {

class CTornado : public CEffect {
 public:
  // Registers itself and plays its start sounds.
  CTornado(const D3DXVECTOR3& position, float radius, float height);
  bool Update(double dt) override;

  EffectResources m_resources;
  double m_speed = 1.5;
  D3DXVECTOR3 m_base;
  D3DXVECTOR3 m_centre;
  float m_radius;
  float m_height;
  int m_count = 0;
  int m_total;
  int m_soundFlag = 1;
};

class CMoveTornado : public CEffect {
 public:
  // Lives 15 / rate seconds, travelling 15 a along x; registers itself.
  CMoveTornado(const D3DXVECTOR3& position, float travel, float size, double rate, double start_time);
  ~CMoveTornado() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  float m_size;
  std::uint32_t m_color = 0xA06464C8;
  CBillboard* m_proxy = nullptr;
};

}  // namespace efEffect
