// The status numbers 651 to 700.
#include "effect/kit/effect_cases.h"
#include "effect/status/popup.h"
#include "effect/status/reppa.h"
#include "effect/status/status_numbers.h"
#include "effect/status/fireball.h"
#include "effect/status/galaxy_ball.h"
#include "effect/status/status_cases.h"
#include "effect/status/whirlwinds.h"
#include "effect/status/boss_moves.h"

namespace {

using Request = EffectRequest;

CEffect* effect_686(const Request& r) {
  new efEffect::CPopup(r.position, r.id == 687 ? efEffect::CPopup::kLevelUpLabel : efEffect::CPopup::kMissLabel);
  return nullptr;
}

// A number pop-up: param1 the integer, param2 non-zero for the large style;
// the number picks the digit row.
CEffect* effect_688(const Request& r) {
  static constexpr int kRows[7] = {0, 3, 0, 1, 2, 3, 4};
  new efEffect::CPopup(r.position, r.param1.i, kRows[r.id - 688], r.param2.i != 0);
  return nullptr;
}

CEffect* effect_662(const EffectRequest& r) {
  SpawnImpactBurst(r.position, r.scale);
  return nullptr;
}

// The fireball in the variant's colours; a scale of 0 is 3, param1 the
// flight time.
CEffect* effect_658(const EffectRequest& r) {
  const float size = r.scale == 0 ? 3.0f : r.scale;
  SpawnFireballStrike(r.position, r.target, size, r.variant, RequestSeconds(r.param1.f));
  return nullptr;
}

CEffect* effect_651(const EffectRequest& r) {
  SpawnGalaxyBall(r.position, false, r.scale, 2.0);
  return nullptr;
}

// The energy ball, handed back for its owner to keep, move and delete.
CEffect* effect_669(const EffectRequest& r) { return new efEffect::CEnergyBall(r.position, r.scale, r.variant); }

CEffect* effect_666(const EffectRequest& r) {
  SpawnFireSpiralRings(r.position, r.scale);
  return nullptr;
}

// The lava pool, handed back for its holder to keep, move and delete.
CEffect* effect_671(const EffectRequest& r) { return new efEffect::CMagma(r.position, r.scale); }

}  // namespace

void RegisterStatusNumbers651To700() {
  static constexpr EffectCaseRow kCases[] = {
      {662, effect_662},
      {686, effect_686},
      {687, effect_686},
      {688, effect_688},
      {689, effect_688},
      {690, effect_688},
      {691, effect_688},
      {692, effect_688},
      {693, effect_688},
      {694, effect_688},
      {651, effect_651},
      {658, effect_658},
      {669, effect_669},
      {665, StatusFireSpiral},
      {666, effect_666},
      {671, effect_671},
  };
  SetEffectCases(kCases);
}
