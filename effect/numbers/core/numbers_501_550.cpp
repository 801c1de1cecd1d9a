// The core numbers 501 to 550.
#include <cstdint>

#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/numbers/core/core_cases.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

// The bat status bursts of 501 and 502, by the number's place in the run.
CEffect* effect_501(const Request& r) {
  // Keeps the two colours of one burst together, so a number cannot get the puff of one row and
  // the bubble of another.
  struct status_row_t {
    std::uint32_t puff, bubble;
  };
  // 501 is row 0 and 502 is row 1. They need their own table because 499 and 500 have their own
  // functions, which breaks the run that starts at 492.
  static constexpr status_row_t kStatusRowsLate[] = {{0xA0C85032, 0x78C85032}, {0xA03232C8, 0x783232C8}};
  const status_row_t& row = CoreRunRow(kStatusRowsLate, r.id, 501);
  CoreStatusBurst(r, row.puff, row.bubble);
  return nullptr;
}

CEffect* effect_504(const Request& r) {
  SpawnGlowBurst(r.position, 0xC86464C8, r.scale, 0);
  return nullptr;
}

CEffect* effect_505(const Request& r) {
  static constexpr std::uint32_t colors[] = {0xC8C86432, 0xC86464C8};
  // One colour serves both the burst and the streaks: the first entry for 505, the second for 506.
  const std::uint32_t color = CoreRunRow(colors, r.id, 505);
  SpawnGlowBurst(r.position, color, r.scale, 0);
  SpawnHitStreaksAlong(r.position, color, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  PlayCaseSound("sb005");
  return nullptr;
}

CEffect* effect_510(const Request& r) {
  // Entry 0 is the white default and 1 to 7 belong to the variants.
  static constexpr std::uint32_t colors[8] = {0xC8FFFFFF, 0xC8C85032, 0xC86464C8, 0xA064FA14,
                                              0xC8969632, 0xC8643296, 0xC8C86432, 0xC86464C8};
  // A variant outside 1 to 7 would index past the table, so 8 or -1 takes the white entry. The new
  // object's pointer is not kept, and the caller gets null.
  new efEffect::CSkill(r.position, colors[(r.variant >= 1 && r.variant <= 7) ? r.variant : 0], r.scale,
                       1.5f * r.scale, 1.0);
  PlayCaseSound("ef802");
  return nullptr;
}

CEffect* effect_511(const Request& r) {
  new efEffect::CSkill(r.position, 0xC8FFFFFF, r.scale, 1.5f * r.scale, 1.0);
  PlayCaseSound("ef107");
  return nullptr;
}

CEffect* effect_512(const Request& r) {
  // The two squares share a colour but differ in alpha, in size (3 and 2 times the scale) and in
  // the sign of their third argument.
  new efEffect::CMagicSquare(r.position, 0x286464C8, 1.0f, 3.0f * r.scale, 1.0);
  new efEffect::CMagicSquare(r.position, 0x506464C8, -1.5f, 2.0f * r.scale, 1.0);
  PlayCaseSound("ef805");
  return nullptr;
}

}  // namespace

void RegisterCoreNumbers501To550() {
  static constexpr EffectCaseRow kCases[] = {
      {501, 502, effect_501},
      {503, SpawnAtScale<SpawnBatStatusRainbow>},
      {504, effect_504},
      {505, 506, effect_505},
      {510, effect_510},
      {511, effect_511},
      {512, effect_512},
  };
  SetEffectCases(kCases);
}
