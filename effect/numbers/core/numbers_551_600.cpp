// The core numbers 551 to 600.
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/numbers/core/core_cases.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

CEffect* effect_578(const Request& r) {
  SpawnRingWave(r.position, 0xA06464C8, 3.0f * r.scale, 0xC8C85032, 1.0f, 0.6);
  SpawnSmokeCloud(r.position, r.scale, 0xA0C8C8C8);
  PlayCaseSound("sb006");
  return nullptr;
}

CEffect* effect_582(const Request& r) {
  // Two bursts at the same spot, the first in black and the second in colour, with the same pair
  // of alphas.
  CoreStatusBurst(r, 0x78000000, 0x5A000000);
  CoreStatusBurst(r, 0x78643296, 0x5A643296);
  // No delay is passed, so the five names are requested together and not one after another.
  for (const char* name : {"ef807z", "ef063", "ef064", "ef098", "ef103"}) PlayCaseSound(name);
  return nullptr;
}

CEffect* effect_600(const Request& r) {
  // 600 is 599 with streaks added. The wrapper's result is null and can be dropped.
  CoreTurned<SpawnCrossSlashHit>(r);
  SpawnHitStreaksAlong(r.position, 0xF0C85032, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  return nullptr;
}

}  // namespace

void RegisterCoreNumbers551To600() {
  static constexpr EffectCaseRow kCases[] = {
      {578, effect_578},
      {582, effect_582},
      {599, CoreTurned<SpawnCrossSlashHit>},
      {600, effect_600},
  };
  SetEffectCases(kCases);
}
