// The core numbers 1 to 50.
#include <algorithm>
#include <cstdint>

#include "effect/billboard.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/kit/lightning.h"
#include "effect/kit/status_particles.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

// The size never drops below 1.3, so scales up to about 4.3 look alike. The clamped argument
// follows the size between limits: scale 20 gives size 6 and 4.2, while scale 1 gives size 1.3 and
// the lower limit 3.8.
CEffect* effect_1(const Request& r) {
  const float size = std::max(1.3f, 0.3f * r.scale);
  new efEffect::CExplode(r.position, size, false, 0x8CC85032, 0xFFFFFFFF, false, 0.5,
                         std::clamp(0.7f * size, 3.8f, 6.5f), 0);
  return nullptr;
}

CEffect* effect_4(const Request& r) {
  SpawnSmokeBall(r.position);
  return nullptr;
}

// Runs the same gathering twice, the second pass 0.1 seconds behind the first. The sizes are
// fixed; the request's scale is not read.
CEffect* effect_6(const Request& r) {
  static constexpr std::uint32_t ring_colors[7] = {0x64FFFFFF, 0x64C85050, 0x646464C8, 0x5064FA14,
                                                   0x64969632, 0x78643296, 0x64C86432};
  // Variants 1 to 6 pick their own ring colour; 0 and anything out of range fall back to the first
  // entry, so the index stays inside the table.
  const std::uint32_t ring = ring_colors[(r.variant >= 1 && r.variant <= 6) ? r.variant : 0];
  for (int pass = 0; pass < 2; ++pass) {
    const double later = pass ? 0.1 : 0.0;
    for (int i = 0; i < 2; ++i) {
      static constexpr double starts[4] = {0, 0.08, 0.1, 0.18};
      // A negative clock delays the piece. The index 2 * pass + i gives starts of 0 and 0.08 in
      // the first pass, 0.1 and 0.18 in the second. The spawn may return null, hence the test.
      if (CBillboard* b = SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 40.0f, ring, 5))
        b->m_time = -starts[2 * pass + i];
    }
    if (CBillboard* b = SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 80.0f, 0x64FFFFFF, 5))
      b->m_time = -later;
    auto* gather = new efEffect::CConcentrate(r.position, 0x786464C8, 5, 0.5, 0.02, 40.0f, 1.0f);
    gather->m_time = -later;
  }
  return nullptr;
}

// The two squares get rates of opposite sign, 1.0 and -1.5, and the larger one has the fainter
// colour.
CEffect* effect_9(const Request& r) {
  const float s = r.scale;
  new efEffect::CMagicSquare(r.position, 0x286464C8, 1.0f, 3.0f * s, 1.0);
  new efEffect::CMagicSquare(r.position, 0x506464C8, -1.5f, 2.0f * s, 1.0);
  SpawnGlowBallBurst(r.position, 0xC83232C8, 1.5f * s, 5, 0);
  SpawnGlowBallBurst(r.position, 0xC86464C8, 1.5f * s, 5, 0.3);
  SpawnGlowBallBurst(r.position, 0xC86464C8, 1.5f * s, 5, 0.6);
  PlayCaseSound("ef805");
  return nullptr;
}

CEffect* effect_11(const Request& r) {
  SpawnGlowBalls(r.position, 0xC8C86432, r.scale);
  SpawnHitRing(r.position, 0xF0C85032, r.scale, 1, 1.4f, 0);
  return nullptr;
}

// Shares its hit ring, argument for argument, with number 11; just the first spawn differs.
CEffect* effect_18(const Request& r) {
  SpawnStreakShineHit(r.position, r.scale);
  SpawnHitRing(r.position, 0xF0C85032, r.scale, 1, 1.4f, 0);
  return nullptr;
}

CEffect* effect_36(const Request& r) {
  SpawnThunderBall(r.position, 3.0f * r.scale, 1.0f, 0.6, false);
  PlayCaseSound("ef153");
  PlayCaseSound("ef098");
  return nullptr;
}

}  // namespace

// Number 12 needs no body here, since SpawnAtScale makes one from the spawn function at compile
// time. A new body takes effect once it has a row in this table.
void RegisterCoreNumbers001To050() {
  static constexpr EffectCaseRow kCases[] = {
      {1, effect_1},
      {4, effect_4},
      {6, effect_6},
      {9, effect_9},
      {11, effect_11},
      {12, SpawnAtScale<SpawnGlowRingHit>},
      {18, effect_18},
      {36, effect_36},
  };
  SetEffectCases(kCases);
}
