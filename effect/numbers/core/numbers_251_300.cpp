// The core numbers 251 to 300.
#include <cstdint>

#include "base/float_cast.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/factory_kit.h"
#include "effect/numbers/core/core_cases.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

CEffect* effect_290(const Request& r) {
  SpawnElementHitByIndex(r);
  return nullptr;
}

CEffect* effect_291(const Request& r) {
  SpawnHitFlareLargeWithSound(r);
  return nullptr;
}

// 292 and 293: the element's flare colours from param2, turned to the facing.
CEffect* element_flare(const Request& r, bool along) {
  // ElementFlareColors fills these through pointers, so its call has to come before the spawns. It
  // fills streaks for 292 too, where the value goes unused.
  std::uint32_t line, main, balls, streaks;
  ElementFlareColors(ostrel::saturate_to_int32(r.param2.f), &line, &main, &balls, &streaks);
  SpawnHitFlare(r.position, line, r.scale, r.direction.x, main, 1.2f, true, 0);
  SpawnBallStreaks(r.position, balls, 0.15f, 1.1f * r.scale, 8, 0.6, 0);
  if (along) SpawnHitStreaksAlong(r.position, streaks, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  PlayCaseSound(along ? "sb021" : "sb020");
  return nullptr;
}

CEffect* effect_292(const Request& r) { return element_flare(r, false); }
CEffect* effect_293(const Request& r) { return element_flare(r, true); }

// 295 and 296: the element hit of param1 with its streaks.
CEffect* element_hit(const Request& r, bool ring) {
  // param1 is a float that carries a whole index. A plain cast is undefined for values outside the
  // range of int, hence the saturating conversion.
  const int k = ostrel::saturate_to_int32(r.param1.f);
  const std::uint32_t glow = ElementColorARGB(k);
  const std::uint32_t shade = ElementShadeRGB(k);
  const std::uint32_t flash = ElementColorRGB(k);
  SpawnElementHit(r.position, glow, r.scale, flash, shade);
  SpawnHitStreaks(r.position, glow, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  // The circle has the streaks' glow colour at half its alpha and belongs to 296 alone.
  if (ring) SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 1.5f * r.scale, HalveAlpha(glow), 5);
  PlayCaseSound(ring ? "sb006" : "sb005");
  return nullptr;
}

CEffect* effect_295(const Request& r) { return element_hit(r, false); }
CEffect* effect_296(const Request& r) { return element_hit(r, true); }

// 297 to 302 with or without the burst and the streaks along the ground (the
// soft colour set from 300 on).
struct burst_row_t {
  bool soft;
  bool burst;
  // Has no effect in a row whose burst is false.
  float burst_size;  // times the scale
  bool along;
  // Must not be null, as it is played without a check; sound2 may be null for a single sound.
  const char* sound1;
  const char* sound2;
};
// The order is fixed by the numbers, since a row is found by its distance from 297. 300 is row 3:
// soft colours, a burst of half the scale, no streaks and one sound.
constexpr burst_row_t kBurstRows[] = {
    {false, false, 1.0f, false, "sb024", nullptr}, {false, true, 1.0f, false, "sb024", "sb023"},
    {false, true, 1.0f, true, "sb021", "sb023"},   {true, true, 0.5f, false, "sb024", nullptr},
    {true, true, 1.0f, false, "sb024", "sb023"},   {true, true, 1.0f, true, "sb021", "sb023"},
};

}  // namespace

// Serves 297 to 302, and sits outside the unnamed namespace because 301 and 302 are registered
// from another file's table.
CEffect* CoreElementBurst(const EffectRequest& r) {
  const burst_row_t& row = CoreRunRow(kBurstRows, r.id, 297);
  std::uint32_t balls, burst, streaks, ring;
  const int k = ostrel::saturate_to_int32(r.param1.f);
  // Both functions fill the same four colours, so the spawns below work alike for either set.
  if (row.soft)
    ElementBurstColorsSoft(k, &balls, &burst, &streaks, &ring);
  else
    ElementBurstColors(k, &balls, &burst, &streaks, &ring);
  if (row.burst) SpawnHitBurst(r.position, burst, row.burst_size * r.scale, 0);
  SpawnBallStreaks(r.position, balls, 0.15f, 1.1f * r.scale, 8, 0.6, 0);
  if (row.along) SpawnHitStreaksAlong(r.position, streaks, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  SpawnDoubleRing(r.position, ring, r.scale, 0);
  PlayCaseSound(row.sound1);
  if (row.sound2) PlayCaseSound(row.sound2);
  return nullptr;
}

void RegisterCoreNumbers251To300() {
  // The last row stops at 300 though the burst table runs to 302; RegisterCoreNumbers301To350 adds
  // the other two.
  static constexpr EffectCaseRow kCases[] = {
      {290, effect_290},
      {291, effect_291},
      {292, effect_292},
      {293, effect_293},
      {295, effect_295},
      {296, effect_296},
      {297, 300, CoreElementBurst},
  };
  SetEffectCases(kCases);
}
