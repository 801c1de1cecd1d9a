// The status numbers 551 to 600.
#include "effect/kit/effect_cases.h"
#include "effect/kit/magic_circle.h"
#include "effect/kit/rotate_hit.h"
#include "effect/status/blue_hit_barrage.h"
#include "effect/status/status_numbers.h"
#include "effect/kit/falling_leaves.h"
#include "effect/status/reppa.h"

namespace {

// A wider square walk of 32 bursts around the field of the rotating hit.
CEffect* effect_580(const EffectRequest& r) {
  static const D3DXVECTOR3 kWalk[16] = {
      {10, 0, 0},   {10, 0, -5},  {10, 0, -10}, {5, 0, -10}, {0, 0, -10}, {-5, 0, -10}, {-10, 0, -10}, {-10, 0, -5},
      {-10, 0, 0},  {-10, 0, 5},  {-10, 0, 10}, {-5, 0, 10}, {0, 0, 10},  {5, 0, 10},   {10, 0, 10},   {10, 0, 5}};
  for (int i = 0; i < 32; ++i)
    SpawnMagicCircleBurst(r.position + kWalk[i % 16], false, 3, 6, 0.3, -(0.04 + 0.016 * i));
  SpawnRotateHitField(r.position);
  return nullptr;
}

// The blue barrage with its second sound.
CEffect* effect_564(const EffectRequest& r) {
  SpawnBlueHitBarrage(r.position, true, r.scale);
  return nullptr;
}

// A reppa thrown at the target, which then blossoms with violet petals once
// the blade has arrived.
CEffect* effect_585(const EffectRequest& r) {
  const double travel = std::max(0.0, RequestSeconds(r.param1.f));
  SpawnReppaThrow(r.position, r.target, 5, false, false, travel);
  SpawnSakuraShower(r.target, 0xF0643296, 12, 100, r.target.y - 5, 1.5, travel, 0.4f);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers551To600() {
  static constexpr EffectCaseRow kCases[] = {
      {564, effect_564},
      {580, effect_580},
      {585, effect_585},
  };
  SetEffectCases(kCases);
}
