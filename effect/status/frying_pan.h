// The short impacts of the special moves: a frying pan that drops onto its
// target and bursts twice, a heart that pops, flare hits and a purple spin
// hit, a cross of twelve hit flares in three waves and a cyclone burst at a
// height. Apart from the pan they keep nothing.
#pragma once

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// The pan falls 40 units onto the position in 0.5 s; it bursts as it lands
// and once more 0.12 s later, then ends. Registers itself.
class CMorningShot : public CEffect {
 public:
  CMorningShot(const D3DXVECTOR3& position, float size);
  bool Update(double dt) override;

  double m_duration = 0.5;
  D3DXVECTOR3 m_position;
  float m_size;  // the pan's half size; the bursts are five times it

 private:
  void StrikeTriple() const;
};

}  // namespace efEffect

void SpawnHeartPop(const D3DXVECTOR3& position, float scale);
void SpawnFlareRingHit(const D3DXVECTOR3& position, float scale);
void SpawnPurpleRotateHit(const D3DXVECTOR3& position, float scale);
// Four sounds at once although the flares come over 0.2 s.
void SpawnFlareCross(const D3DXVECTOR3& position, float scale);
// Rings, flashes and gathering glows `height` above the position; the
// spinning cylinders and wind slashes stand on the ground.
void SpawnCycloneBurst(const D3DXVECTOR3& position, float height, float scale);
