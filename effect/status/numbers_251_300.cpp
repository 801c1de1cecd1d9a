// The status numbers 251 to 300.
#include "effect/kit/effect_cases.h"
#include "effect/status/status_numbers.h"
#include "effect/status/status_smoke.h"

// Gives 288 and 289 their spawners, each called through SpawnAtScale; no other number gets a row
// here.
void RegisterStatusNumbers251To300() {
  static constexpr EffectCaseRow kCases[] = {
      {288, SpawnAtScale<SpawnBlastBurst>},
      {289, SpawnAtScale<SpawnBlastBurstWithStreaks>},
  };
  SetEffectCases(kCases);
}
