// The sonic wind burst: whirls gather for the charge time, then a hit
// burst and three ring waves 0.2 s apart, the strong form with wind streaks
// spun out all the while. The wind spells and the element lines share it.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CWindSonic : public CEffect {
 public:
  // The strong form adds wind streaks and a third sound to each ring wave;
  // alpha (0 to 1) scales every colour's alpha. Registers itself.
  CWindSonic(const D3DXVECTOR3& position, float size, bool strong, float alpha, double start_time);
  bool Update(double dt) override;

  double m_chargeTime = 0.3;
  D3DXVECTOR3 m_position;
  float m_size;
  int m_burstCount = 1;
  int m_whirls = 0;
  int m_stage = 0;
  int m_alpha;
  std::uint8_t m_streaks;
  std::uint8_t m_extraSound;

 private:
  // The colour's rgb under k/255 of the effect's alpha.
  std::uint32_t Shade(std::uint32_t k, std::uint32_t rgb) const;
};

}  // namespace efEffect
