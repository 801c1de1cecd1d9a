// The rising aura of a unit that powers up or is buffed: widening cones of
// light standing on a ring and a fountain of streaks shooting up and out of
// it, for 60 streaks; a colour of RGB 0 on layer 5 cycles a rainbow. And the
// quieter column of soft motes drifting straight up from a disc.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CUpper : public CEffect {
 public:
  // A height factor of 0 counts as 1. With sounds it plays its three chimes.
  // Registers itself.
  CUpper(const D3DXVECTOR3& position, std::uint32_t color, float height_factor, bool sounds, int piece_layer,
         float size);
  void SetPosition(const D3DXVECTOR3* position) override;
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color;
  int m_count = 0;  // streaks made
  float m_heightFactor;
  int m_pieceLayer;

 private:
  void SpawnCone();
  void SpawnStreak();
};

}  // namespace efEffect

// The cones and the streaks each take the rainbow's colours from a counter
// of their own that goes on across every aura for the whole run; the reset
// is for tests.
void ResetUpperPalettes();

void SpawnUpperOrange(const D3DXVECTOR3& position, float size);
void SpawnUpperRed(const D3DXVECTOR3& position, float size);
void SpawnUpperWhite(const D3DXVECTOR3& position, float size);
// Three dark-and-coloured pairs on layer 2, 0.3 s apart, with their sounds.
void SpawnDarkUpperTriple(const D3DXVECTOR3& position, float size);
// The same, flatter and red.
void SpawnDarkUpperTripleLow(const D3DXVECTOR3& position, float size);

// 120 motes on a disc of the scale, 0.01 s apart, rising for a second.
void SpawnRisingParticleColumn(const D3DXVECTOR3& position, std::uint32_t color, float scale, int layer);
void SpawnVioletParticleColumn(const D3DXVECTOR3& position, float scale);
