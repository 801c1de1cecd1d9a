// The core numbers 301 to 350.
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/numbers/core/core_cases.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

CEffect* effect_320(const Request& r) {
  SpawnRingWaveNoDepth(r.position, 0x3C6464C8, 3.0f * r.scale, 0x4664FA14, 1.0f, 0.6);
  PlayCaseSound("ef70z2");
  PlayCaseSound("ef933");
  return nullptr;
}

}  // namespace

void RegisterCoreNumbers301To350() {
  // 301 and 302 use the last two rows of the burst table, which CoreElementBurst picks by the
  // request's id, so both numbers can share one function.
  static constexpr EffectCaseRow kCases[] = {{301, 302, CoreElementBurst}, {320, effect_320}};
  SetEffectCases(kCases);
}
