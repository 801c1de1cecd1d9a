// The core numbers 151 to 200.
#include "base/float_cast.h"
#include "core/util/helpers.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/factory_kit.h"
#include "effect/numbers/core/core_cases.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

// The hit flare repeated param1 times, each 0.05 s after the last, scattered
// around the request's position.
CEffect* effect_154(const Request& r) {
  // The copy lets param1 and param2 be overwritten for the flare while r keeps the caller's
  // param1, which is read below as the repeat count.
  Request copy = r;
  copy.param1.f = 90.0f;
  copy.param2.f = 3.0f;
  SpawnHitFlareLarge(copy, 0);
  PlayCaseSound("sb024");
  // The first flare is already spawned, so the loop starts at 1. A param1 of 4 adds three more at
  // 0.05, 0.10 and 0.15 s, while 1, 0 or a negative value adds none.
  const int count = ostrel::saturate_to_int32(r.param1.f);
  for (int i = 1; i < count; ++i) {
    const float up = ostrel::random_real(-1.0f, 1.0f);
    const float along = ostrel::random_real(-0.5f, 0.5f);
    // The offset is added to r.position and not to copy.position, so the scatter stays around the
    // request and does not drift from flare to flare.
    copy.position = r.position + D3DXVECTOR3(along * r.scale, up * r.scale, 0);
    SpawnHitFlareLarge(copy, 0.05 * i);
    PlayCaseSound("sb024", 0.05 * i);
  }
  return nullptr;
}

CEffect* effect_164(const Request& r) {
  SpawnHitStreaksToward(r.position, 0xC8C86432, 0.1f, r.scale, 1.0, 0);
  SpawnHitRing(r.position, 0xF0C85032, r.scale, 1, 1.4f, 0);
  return nullptr;
}

CEffect* effect_165(const Request& r) {
  // 165 is 164 with streaks added, so a change to 164 shows in both numbers.
  effect_164(r);
  SpawnHitStreaksAlong(r.position, 0xF0C85032, 1.2f * r.scale, 12, 1.0f, 0.8, 0);
  return nullptr;
}

CEffect* effect_168(const Request& r) {
  SpawnHitFlare(r.position, 0x78DC4669, r.scale, CoreFlareRotation(r), 0xC8DC4669, 2.0f, false, 0);
  SpawnBallStreaks(r.position, 0x8CC86496, 0.3f, 1.1f * r.scale, 6, 0.6, 0);
  return nullptr;
}

CEffect* effect_172(const Request& r) {
  SpawnGlowBurst(r.position, 0xC8C86432, r.scale, 0);
  return nullptr;
}

}  // namespace

void RegisterCoreNumbers151To200() {
  // Numbers missing from the run, such as 161, get no row here.
  static constexpr EffectCaseRow kCases[] = {
      {154, effect_154},
      {160, SpawnAtScale<SpawnGlowRingBurst>},
      {162, SpawnAtScale<SpawnStreakFlashPair>},
      {163, SpawnAtScale<SpawnStreakShineHit>},
      {164, effect_164},
      {165, effect_165},
      {166, CoreTurned<SpawnOrangeFlareHit>},
      {167, CoreTurned<SpawnOrangeFlareHitLong>},
      {168, effect_168},
      {169, CoreTurned<SpawnPinkFlareHit>},
      {170, CoreTurned<SpawnBlueFlareHitSmall>},
      {171, CoreTurned<SpawnStandardHit>},
      {172, effect_172},
      {173, SpawnAtScale<SpawnBloodSplash>},
      {174, SpawnAtScale<SpawnBloodSpray>},
  };
  SetEffectCases(kCases);
}
