// The core numbers 451 to 500.
#include <cstdint>

#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/numbers/core/core_cases.h"
#include "effect/numbers/core/core_numbers.h"

namespace {

using Request = EffectRequest;

CEffect* effect_454(const Request& r) {
  // The rotation is a fixed 0, so unlike 168 this flare ignores the request's param1.
  SpawnHitFlare(r.position, 0x8C32C832, r.scale, 0, 0xC832C832, 1.0f, true, 0);
  SpawnBallStreaks(r.position, 0x8C64FA14, 0.15f, 1.1f * r.scale, 8, 0.6, 0);
  SpawnHitStreaksAlong(r.position, 0xF0145014, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  SpawnHitRing(r.position, 0xC832C832, r.scale, 1, 1.1f, 0);
  PlayCaseSound("sb021");
  return nullptr;
}

CEffect* effect_455(const Request& r) {
  SpawnHitFlare(r.position, 0xA0C85032, r.scale, 0, 0xDCC85032, 1.2f, true, 0);
  SpawnBallStreaks(r.position, 0x8CC86432, 0.15f, 1.1f * r.scale, 8, 0.6, 0);
  SpawnHitRing(r.position, 0xDCC85032, r.scale, 1, 1.1f, 0);
  // The sound waits for the flare's streaks, which start 0.05 s apart.
  PlayCaseSound("sb020", 0.05);
  return nullptr;
}

CEffect* effect_461(const Request& r) {
  struct colors_t {
    std::uint32_t balls, ring;
  };
  // Entry 0 is the default and entries 1 to 6 belong to the variants of the same number.
  static constexpr colors_t sets[7] = {{0xC8C86432, 0xF0C83232}, {0xC8C85032, 0xF0C83232}, {0xC86464C8, 0xF03232C8},
                                       {0xC864FA14, 0xF0145014}, {0xC8969632, 0xF03C3C14}, {0xC8643296, 0xF050283C},
                                       {0xC8C86432, 0xF0C85032}};
  // The variant is used as an index, so it is checked first. Variant 4 takes the fifth pair, while
  // 7 or -1 falls back to entry 0.
  const colors_t& c = sets[(r.variant >= 1 && r.variant <= 6) ? r.variant : 0];
  SpawnGlowBalls(r.position, c.balls, r.scale);
  SpawnHitRing(r.position, c.ring, r.scale, 1, 1.4f, 0);
  // The streaks share the ring's colour, which is why a set holds two colours for three pieces.
  SpawnHitStreaksAlong(r.position, c.ring, 1.2f * r.scale, 12, 1.0f, 0.8, 0);
  return nullptr;
}

CEffect* effect_480(const Request& r) {
  SpawnExplosion(r.position, 0xC8C85032, r.scale);
  return nullptr;
}

struct explosion_row_t {
  std::uint32_t color;
  float size;  // times the scale
  // Either sound may be null, which leaves it out.
  const char* sound1;
  const char* sound2;
};
// Rows follow the numbers from 481. 483 is row 2, with size 4 and no sound, and 485 is the last
// row, with size 13 and two sounds.
constexpr explosion_row_t kExplosionRows[] = {
    {0xC8C85032, 8, "ef073", nullptr}, {0xC8C85032, 13, "ef073", "ef803"}, {0xC8643296, 4, nullptr, nullptr},
    {0xC8643296, 8, "ef073", nullptr}, {0xC8643296, 13, "ef073", "ef803"},
};
constexpr explosion_row_t kYellowExplosionRows[] = {
    {0xC8969632, 3.5f, nullptr, nullptr},
    {0xC8969632, 6, "ef073", nullptr},
};

// Shared by both explosion runs, which differ in nothing but the table and the first number they
// pass in.
CEffect* explosion(const explosion_row_t& row, const Request& r) {
  SpawnExplosion(r.position, row.color, row.size * r.scale);
  if (row.sound1) PlayCaseSound(row.sound1);
  if (row.sound2) PlayCaseSound(row.sound2);
  return nullptr;
}

// The second argument of CoreRunRow is the request's own number and the third is the number of row
// 0. The third must agree with the start of the range registered below.
CEffect* effect_481(const Request& r) { return explosion(CoreRunRow(kExplosionRows, r.id, 481), r); }
CEffect* effect_489(const Request& r) { return explosion(CoreRunRow(kYellowExplosionRows, r.id, 489), r); }

// The bat status bursts of 492 to 498, by the number's place in the run.
CEffect* effect_492(const Request& r) {
  struct status_row_t {
    std::uint32_t puff, bubble;
  };
  // Row 0 is 492 and row 6 is 498. 495 is row 3, the white pair, whose alphas of 78 and 5A are
  // lower than the A0 and 78 of the others.
  static constexpr status_row_t kStatusRows[] = {
      {0xA032C832, 0x7832C832}, {0xA0C86496, 0x78C86496}, {0xA0C86432, 0x78C86432}, {0x78FFFFFF, 0x5AFFFFFF},
      {0xA0643296, 0x78643296}, {0xA0505050, 0x78505050}, {0xA0C83232, 0x78C83232}};
  const status_row_t& row = CoreRunRow(kStatusRows, r.id, 492);
  CoreStatusBurst(r, row.puff, row.bubble);
  return nullptr;
}

}  // namespace

void RegisterCoreNumbers451To500() {
  // A range must be as long as the table its function reads: five rows for 481 to 485, two for 489
  // and 490, seven for 492 to 498. A row added to a table stays unreached until its range grows
  // too.
  static constexpr EffectCaseRow kCases[] = {
      {454, effect_454},
      {455, effect_455},
      {461, effect_461},
      {480, effect_480},
      {481, 485, effect_481},
      {489, 490, effect_489},
      {492, 498, effect_492},
      {499, SpawnAtScale<SpawnBatStatusBurstBlack>},
      {500, SpawnAtScale<SpawnBatStatusBurstYellow>},
  };
  SetEffectCases(kCases);
}
