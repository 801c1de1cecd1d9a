// The dark spell: a purple and white glow swells at the target while sixty
// motes are drawn in from all sides; when its time is up it collapses into a
// black hole, optionally ringed by small black holes, with a flash ring.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Registers itself and spawns the gathering at once; collapses and ends in
// the update whose time reaches the duration. A duration of 0 or less (or
// NaN) collapses at the first update, so the spell always ends.
class CDarkMagic : public CEffect {
 public:
  CDarkMagic(const D3DXVECTOR3& centre, bool extra_sounds, int burst_count, double duration, float size);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_centre;
  float m_size;
  bool m_extraSounds;
  std::int32_t m_burstCount;  // small black holes at the collapse

 private:
  void Collapse();
};

}  // namespace efEffect
