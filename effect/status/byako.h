// The byako beam strike: a glowing head that flies straight from a start
// point to a target, drawing a beam behind it and shedding falling sparks,
// and that ends when it arrives (its beam and head linger on by themselves);
// and the strikes raining from the sky onto a disc around a position.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CEffectBeam;

namespace efEffect {

class CByako : public CEffect {
 public:
  // Registers itself (effect layer 16). A flight time of 0 or less arrives in
  // the first update.
  CByako(const D3DXVECTOR3& start, const D3DXVECTOR3& target, double point_life, double flight_time,
         float width_factor, int variant);
  bool Update(double dt) override;

  std::uint8_t arrived = 0;
  double pointLife;
  double flightTime;
  D3DXVECTOR3 head;
  D3DXVECTOR3 start;
  D3DXVECTOR3 target;
  float widthFactor;
  std::int32_t variant;
  CEffectBeam* beam = nullptr;  // the table's, not this effect's

 private:
  void MakeBeam();
  void ShedSpark();
};

}  // namespace efEffect

// The beam, head and spark colours of a variant: 1, 4, 5 and 7 have sets of
// their own, every other number the green one.
struct ByakoColors {
  std::uint32_t beam, head, spark;
};
const ByakoColors& ByakoColorSet(int variant);

// Effect 429: thirty strikes of two beams each on a disc of radius 20, each
// with a ground glow before it and an explosion after.
void SpawnByakoStrikes(const D3DXVECTOR3& position, float scale);
