// The whirling slash of many ordinary hits: two flat rings turning against
// each other and pale wind slashes flashing above the hit point; and the
// factory's compositions around it.
#pragma once

#include <cstdint>

#include "effect/effect.h"

class CEffectModel;
class CPrimitive;

namespace efEffect {

class CRotateHit : public CEffect {
 public:
  // Builds the two rings at once and emits slashes for `emission_time`
  // seconds of its own time. Registers itself.
  CRotateHit(const D3DXVECTOR3& position, float size, std::uint32_t color, double emission_time);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color;
  double m_emissionTime;
};

}  // namespace efEffect

// One "wind_00" slash growing from the start to the end size; it lies on the
// plane of `facing` (flat on the ground when null).
CPrimitive* SpawnWindSlash(const D3DXVECTOR3& position, float start_size, float end_size, float rotation,
                           std::uint32_t color, const D3DXVECTOR3* facing, double duration);
// One cone of the blasts: its wide end pale yellow and clear, its narrow end
// red, flying from the start to the end while it stretches from one scale to
// the other, turned onto the axis; `time` below 0 delays it. Null, with
// nothing left behind, when its mesh cannot be built.
struct BlastCone {
  double duration;
  D3DXVECTOR3 start, end;
  D3DXVECTOR3 scale, end_scale;
  D3DXVECTOR3 axis;
  double time;
  float last_radius = 0;  // the first ring's radius is 1.2
};
CEffectModel* SpawnBlastCone(const BlastCone& cone);
// A large red rotating hit with its sounds.
void SpawnRotateHitRed(const D3DXVECTOR3& position);
// Sixteen magic-circle bursts rippling around the eight neighbouring cells,
// then a blue rotating hit with its sounds.
void SpawnRotateHitField(const D3DXVECTOR3& position);
// Four cones blasting away along the floor angle, then a rotating hit.
void SpawnConeBlast(const D3DXVECTOR3& position, float angle);
// Two cones thrusting along the direction, the later `delay` seconds late.
void SpawnConeThrust(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, double delay);
