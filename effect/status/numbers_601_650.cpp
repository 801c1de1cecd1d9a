// The status numbers 601 to 650.
#include "effect/kit/effect_cases.h"
#include "effect/status/circle_spirals.h"
#include "effect/status/downer_cure.h"
#include "effect/status/reppa.h"
#include "effect/status/status_cases.h"
#include "effect/status/status_numbers.h"
#include "effect/status/magic_circles.h"

namespace {

CEffect* effect_611(const EffectRequest& r) {
  // A negative travel time in parameter 1 counts as 0.
  SpawnReppaThrowViolet(r.position, r.target, r.scale, true, std::max(0.0, RequestSeconds(r.param1.f)));
  return nullptr;
}

CEffect* effect_619(const EffectRequest& r) {
  // A scale of 0 gives a size of 5.
  new efEffect::CReppa(r.position, r.scale == 0 ? 5.0f : r.scale, 0);
  return nullptr;
}

CEffect* effect_620(const EffectRequest& r) {
  // 620 is blue and 621 red.
  new efEffect::CCureBadStatus(r.position, r.id == 620 ? 0xA05050FF : 0xA0C83232, 1.0f, r.scale);
  return nullptr;
}

// One, two or three charms in the variant's colour; parameter 1 (a float)
// other than 0 sticks them.
CEffect* effect_644(const EffectRequest& r) {
  // The count is the number less 643, so 644 throws one charm and 646 three.
  ThrowCharms(r.position, r.variant, r.param1.f != 0, r.scale, r.id - 643);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers601To650() {
  // 622 to 636 fill StatusElementLine's table: 636 gives index 14 and kind 4, the last of five, so
  // a longer range would read past its end.
  static constexpr EffectCaseRow kCases[] = {
      {620, 621, effect_620},
      {637, SpawnAtScale<SpawnCircleShrink>},
      {647, SpawnAtScale<SpawnCirclePulse>},

      {611, effect_611},
      {618, StatusHeavyStrike},
      {619, effect_619},
      {622, 636, StatusElementLine},
      {644, 646, effect_644},
  };
  SetEffectCases(kCases);
}
