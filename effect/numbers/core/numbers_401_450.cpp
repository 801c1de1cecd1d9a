// The core numbers 401 to 450.
#include <cstdint>

#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/numbers/core/core_cases.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

// The hits of streaks toward the camera, two shine flashes and a ring, the
// streaks along the ground joining in where given (0: none).
struct shine_hit_t {
  int id;
  std::uint32_t toward, flash, flash_target, along, ring;
};
constexpr shine_hit_t kShineHits[] = {
    {437, 0xC8C86496, 0xC86496, 0x643296, 0xF028143C, 0xF0643296},
    {609, 0xC83232C8, 0x6464C8, 0x3232C8, 0, 0xF06464C8},
    {610, 0xC86464C8, 0x6464C8, 0x3232C8, 0xF03232C8, 0xF06464C8},
    {638, 0xC832C832, 0x64FA14, 0x32C832, 0, 0xF064FA14},
    {639, 0xC864FA14, 0x64FA14, 0x32C832, 0xF032C832, 0xF064FA14},
};

}  // namespace

CEffect* CoreShineHit(const EffectRequest& r) {
  const shine_hit_t* row = &kShineHits[0];
  for (const shine_hit_t& h : kShineHits)
    if (h.id == r.id) row = &h;
  const float s = r.scale;
  SpawnHitStreaksToward(r.position, row->toward, 0.1f, s, 1.0, 0);
  SpawnShineFlash(r.position, row->flash, 1.5f * s, row->flash_target, 0.2, 0);
  SpawnShineFlash(r.position, row->flash, 2.0f * s, row->flash_target, 0.2, 0);
  if (row->along) SpawnHitStreaksAlong(r.position, row->along, 1.2f * s, 12, 1.0f, 0.8, 0);
  SpawnHitRing(r.position, row->ring, s, 1, 1.4f, 0);
  return nullptr;
}

void RegisterCoreNumbers401To450() {
  static constexpr EffectCaseRow kCases[] = {{437, CoreShineHit}};
  SetEffectCases(kCases);
}
