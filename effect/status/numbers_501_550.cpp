// The status numbers 501 to 550.
#include "effect/kit/effect_cases.h"
#include "effect/kit/magic_circle.h"
#include "effect/status/status_numbers.h"

namespace {

// Two small bursts, the second 0.02 s late.
CEffect* effect_543(const EffectRequest& r) {
  for (int i = 0; i < 2; ++i) SpawnMagicCircleBurst(r.position, false, 3, 6, 0.3, -0.02 * i);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers501To550() {
  static constexpr EffectCaseRow kCases[] = {{543, effect_543}};
  SetEffectCases(kCases);
}
