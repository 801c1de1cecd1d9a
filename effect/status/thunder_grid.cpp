/*
 * Strikes the cells around a centre with bolts and a flash ring each, and a thunder ball on every
 * cell or on the centre alone. SpawnThunderGrid makes all the pieces in one call; the two strike
 * functions call it with fixed colour, spacing and no delay, then play their sounds. A delay is
 * given by starting each piece's clock below zero, so nothing is kept between calls.
 */
#include "effect/status/thunder_grid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"

namespace {

// The flash's alpha by grid size; a grid past the table takes its last.
std::uint32_t grid_flash_alpha(int n) {
  // The lower bound keeps the index from falling below 0; a grid of 7 clamps to 6 and reads the
  // last entry, 32.
  static constexpr std::uint32_t kAlpha[6] = {180, 128, 96, 64, 48, 32};
  return kAlpha[std::clamp(n, 1, 6) - 1];
}

}  // namespace

void SpawnThunderGrid(const D3DXVECTOR3& centre, int n, float strength, bool blue, bool diamond, float ball_factor,
                      float spacing, bool centre_ball_only, double delay) {
  if (n <= 0) return;
  n = std::min(n, kThunderGridLargest);
  // With n = 3, k is 2 and both loops run from -2 to 2: 25 cells in a square, 13 in a diamond.
  const int k = n - 1;
  const float s = strength;
  const std::uint32_t flash = WithAlpha(blue ? 0x6464C8u : 0xC86432u, grid_flash_alpha(n));
  for (int r = -k; r <= k; ++r)
    for (int c = -k; c <= k; ++c) {
      if (diamond && std::abs(r) + std::abs(c) > k) continue;
      const D3DXVECTOR3 q =
          centre + D3DXVECTOR3(static_cast<float>(c) * spacing, 0, static_cast<float>(r) * spacing);
      const D3DXVECTOR3 top = q + D3DXVECTOR3(0, 40, 0), middle = q + D3DXVECTOR3(0, 20, 0);
      for (int j = 0; j <= (diamond ? 2 : 1); ++j) {
        auto* bolt = new CLightningVolt(1.0, top, middle, q, (j == 0 ? 0.8f : 0.4f) * s, 0, 0);
        bolt->m_taperedEnds = 1;
        bolt->m_time = -delay;
        if (!blue) bolt->LoadTexture("thunder_04");
      }
      // The vertex manager counts a negative clock up to 0 before it updates or draws the ring.
      // The size goes with the square of the strength: strength 2 gives 20, not 10.
      if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", q, 0.7, 5 * s * s, flash, 5))
        ring->m_time = -delay;
      if (!centre_ball_only || (r == 0 && c == 0))
        SpawnThunderBall(q, 5 * s * s * ball_factor, 0.7f, 1.0, blue)->m_time = -delay;
    }
}

void SpawnThunderStrike(const D3DXVECTOR3& centre, int n, float strength, bool diamond) {
  SpawnThunderGrid(centre, n, strength, true, diamond, 0.5f, 5, false, 0);
  PlaySoundEffect("ef153", 100, 0);
  PlaySoundEffect("ef931", 100, 0);
  PlaySoundEffect("ef930b", 95, 0);
}

void SpawnThunderStrikeHeavy(const D3DXVECTOR3& centre, int n, float strength, bool diamond) {
  SpawnThunderGrid(centre, n, strength, true, diamond, 0.5f, 5, false, 0);
  for (const char* name : {"ef153", "ef931", "ef930", "ef803"}) PlaySoundEffect(name, 100, 0);
}
