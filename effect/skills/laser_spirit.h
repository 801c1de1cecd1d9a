// Three skill pictures that each do one thing: a laser fired along a heading
// (a scrolling strip that opens, holds and closes while rings and flaring
// cones pulse at its origin), a summoned spirit that leaps up above the
// unit, wobbles and settles before a blue combo bursts around the unit, and
// one musical note that bobs and swells beside a unit.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Registers itself and lives its duration.
class CLaser : public CEffect {
 public:
  CLaser(const D3DXVECTOR3& origin, float heading, float length, float width, double duration);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_origin;
  D3DXVECTOR3 m_direction;
  float m_length;
  float m_width;
};

}  // namespace efEffect

// Rises from 0 to 3 by t = 0.3, falls back to 1 by t = 0.6 and stays there.
double EaseRiseOvershoot(double t);
void SpawnShikigami(const D3DXVECTOR3& position, float size);
// The note of the cell n of the 4 x 4 sheet (the two low bits the column).
void SpawnMusicNote(const D3DXVECTOR3& position, int note, float size);
