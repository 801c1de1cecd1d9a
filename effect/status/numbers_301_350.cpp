// The status numbers 301 to 350.
#include "effect/kit/effect_cases.h"
#include "effect/status/revival.h"
#include "effect/status/fatal_hit.h"
#include "effect/status/status_numbers.h"

namespace {

CEffect* effect_330(const EffectRequest& r) {
  SpawnFatalHit(r.position, 0xC8C83232, r.scale, 0xC8C83232);
  return nullptr;
}

// The deep blue revival without the big sparkle.
CEffect* effect_317(const EffectRequest& r) {
  const float n = r.param1.f;
  const int bursts = !(n > 0) ? 0 : (n >= 64 ? 64 : static_cast<int>(n));
  new efEffect::CRevival(r.position, bursts, 0, false, r.scale);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers301To350() {
  static constexpr EffectCaseRow kCases[] = {
      {317, effect_317},
{330, effect_330}};
  SetEffectCases(kCases);
}
