// The projectile: the mesh arrow flying from the attacker to the target
// along a curved path, plain, carrying a glow with a sparkling trail, or
// bursting on arrival.
#pragma once

#include "effect/effect.h"
#include "effect/kit/arrow_flight.h"

class CBillboard;

namespace efEffect {

class alignas(16) CProjectile : public CEffect {
 public:
  // Kind 0 plain, 1 glowing with a trail, 2 bursting on arrival. Registers
  // itself.
  CProjectile(int kind, const D3DXVECTOR3& start, const D3DXVECTOR3& apex, const D3DXVECTOR3& end, float size,
              double flight_time);
  ~CProjectile() override;
  bool Update(double dt) override;
  bool Draw() override;

  std::int32_t m_kind;
  double m_flightTime;
  ArrowPath m_path;
  float m_size;
  ArrowMesh m_mesh;
  float m_pivot = 3.0f;
  D3DXMATRIX m_world;
  CBillboard* m_held = nullptr;
};

}  // namespace efEffect

// The glowing projectile flying straight from the start to the end.
efEffect::CProjectile* SpawnGlowArrow(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float size,
                                      double flight_time);
