// The status numbers 301 to 350.
#include "effect/kit/effect_cases.h"
#include "effect/status/fatal_hit.h"
#include "effect/status/status_numbers.h"

namespace {

CEffect* effect_330(const EffectRequest& r) {
  SpawnFatalHit(r.position, 0xC8C83232, r.scale, 0xC8C83232);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers301To350() {
  static constexpr EffectCaseRow kCases[] = {{330, effect_330}};
  SetEffectCases(kCases);
}
