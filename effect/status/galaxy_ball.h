// Balls of light built from layered spinning discs. The galaxy ball gathers
// a swirl of particles into a ball 12 units above its position, crackles
// with lightning while it grows and ends in sixteen lightning strikes around
// the position. The energy ball pulses on as long as its owner keeps it;
// the owner moves and deletes it.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CGalaxyBall : public CEffect {
 public:
  // Registers itself (effect layer 16).
  CGalaxyBall(double duration, const D3DXVECTOR3& centre, float size, bool blue);
  bool Update(double dt) override;

  double duration;
  D3DXVECTOR3 centre;
  float size;
  float growFraction = 0.6f;
  float fadeOutStart = 0.98f;
  std::uint8_t blue;
};

// Left unregistered: whoever asked for it registers, moves and deletes it.
class CEnergyBall : public CEffect {
 public:
  CEnergyBall(const D3DXVECTOR3& position, float scale, int variant);
  void SetPosition(const D3DXVECTOR3* point) override;
  bool Update(double dt) override;

  D3DXVECTOR3 position;
  float scale;
  std::int32_t variant;
};

}  // namespace efEffect

// The four discs of both balls at a centre: disc 0 a dark backing on
// billboard layer 2, discs 1 to 3 turning "galaxy01" discs on layer 5, each
// growing to size × its factor within `within` of the life; null pieces the
// batchers refused are skipped. The discs are returned for their owner's
// last touches.
struct BallDiscs {
  class CBillboard* discs[4] = {nullptr, nullptr, nullptr, nullptr};
};
BallDiscs SpawnBallDiscs(const D3DXVECTOR3& centre, float size, const std::uint32_t (&colors)[4], double life,
                         float within, float fade_out, bool depth_test);

// Effects 424 (blue, 3 s) and 651 (yellow, 2 s).
void SpawnGalaxyBall(const D3DXVECTOR3& position, bool blue, float scale, double duration);
