// The capture: two flat rings turning opposite ways at a unit's feet and two
// waves of light raining into a circle around it; and the resonance, seven
// rainbow rings 0.09 s apart, each a floor circle and a widening band.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// A flat ring every 0.1 s for the duration, each turned by time x spin.
class CHokaku : public CEffect {
 public:
  CHokaku(const D3DXVECTOR3& position, std::uint32_t color, float spin, double duration, float size);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color;
  float m_spin;
};

class CResonance : public CEffect {
 public:
  static constexpr int kRings = 7;

  CResonance(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  std::int32_t m_ringIndex = 0;
};

}  // namespace efEffect

// The capture ring colour of a request variant (grey for any unknown one).
std::uint32_t CaptureColor(int variant);
// Sixty falling drops and converging streaks, 0.01 s apart after the delay.
void SpawnHokakuStreams(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay);
