// The status numbers 351 to 400.
#include "effect/kit/effect_cases.h"
#include "effect/kit/lightning.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/fatal_hit.h"
#include "effect/status/status_cases.h"
#include "effect/status/status_numbers.h"
#include "effect/kit/drain_orbs.h"
#include "effect/status/reppa.h"

CEffect* StatusHeavyStrike(const EffectRequest& r) {
  SpawnConcentratedStrikeHeavy(r.position, r.scale, r.id == 618);
  return nullptr;
}

namespace {

// The fatal hit in yellow, with a blue thunder ball and its sounds.
CEffect* effect_394(const EffectRequest& r) {
  SpawnFatalHit(r.position, 0xC8969632, r.scale, 0xC8969632);
  SpawnThunderBall(r.position, 1.1f * r.scale + 7, 0.7f, 0.5, true);
  PlayCaseSound("ef153");
  PlayCaseSound("ef098");
  return nullptr;
}

// A reppa thrown at the target, then magenta orbs drawn from the target
// back into the position once it has arrived.
CEffect* effect_399(const EffectRequest& r) {
  const double travel = std::max(0.0, RequestSeconds(r.param1.f));
  SpawnReppaThrow(r.position, r.target, 5, false, false, travel);
  SpawnDrainMagentaDelayed(r.target, r.position, 1.0f, travel);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers351To400() {
  static constexpr EffectCaseRow kCases[] = {
      {387, StatusHeavyStrike},
      {394, effect_394},
      {399, effect_399},
  };
  SetEffectCases(kCases);
}
