// The effect numbers whose bodies use only the effect engine and its kit.
// Each body builds its pieces at the request's position and scale and plays
// its own sounds; none of them hands an object back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "base/float_cast.h"
#include "core/util/helpers.h"
#include "effect/billboard.h"
#include "effect/ease.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/factory_kit.h"
#include "effect/kit/lightning.h"
#include "effect/kit/status_particles.h"
#include "effect/numbers/effect_cases.h"
#include "effect/numbers/effect_init.h"

namespace {

using Request = EffectRequest;

// Turns degrees into radians: 90 becomes about 1.571.
constexpr float kDegrees = static_cast<float>(kEffectPi / 180.0);

// A flare turned by the request's param1, read as degrees.
float flare_rotation(const Request& r) { return r.param1.f * kDegrees; }

// The bodies below play their named sounds through here, so they share the fixed second argument
// of 100. The delay is in seconds and defaults to none.
void play(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

// Bodies that are one spawn turned by param1.
template <auto Spawn>
CEffect* turned(const Request& r) {
  // The spawn is a template argument, so every use makes a separate plain function whose address
  // can go into the case table. The spawn must take a position, a scale and a rotation in radians.
  Spawn(r.position, r.scale, flare_rotation(r));
  return nullptr;
}

// A lookup in a constexpr table of constants indexed by the number's place in
// its run; the first row for a number outside the run.
template <typename Row, std::size_t N>
const Row& run_row(const Row (&rows)[N], int id, int first) {
  // The length comes from the array itself, so the check follows the table when rows are added.
  // With six rows from 297, 302 gives index 5, while 303 gives 6 and 296 gives -1, and both fall
  // back to row 0. The result refers into the table, so the table must outlive the call; the ones
  // passed here are static constants.
  const int i = id - first;
  return rows[(i >= 0 && static_cast<std::size_t>(i) < N) ? i : 0];
}

// The hits of streaks toward the camera, two shine flashes and a ring, the
// streaks along the ground joining in where given (0: none).
struct shine_hit_t {
  // The numbers are not consecutive, so rows are found by this id and not by place as in run_row.
  int id;
  // The two flash colours carry no alpha byte, unlike the others. An along of 0 means no streaks.
  std::uint32_t toward, flash, flash_target, along, ring;
};
// The first row doubles as the fallback for an id that is not listed, so what stands first
// matters.
constexpr shine_hit_t kShineHits[] = {
    {437, 0xC8C86496, 0xC86496, 0x643296, 0xF028143C, 0xF0643296},
    {609, 0xC83232C8, 0x6464C8, 0x3232C8, 0, 0xF06464C8},
    {610, 0xC86464C8, 0x6464C8, 0x3232C8, 0xF03232C8, 0xF06464C8},
    {638, 0xC832C832, 0x64FA14, 0x32C832, 0, 0xF064FA14},
    {639, 0xC864FA14, 0x64FA14, 0x32C832, 0xF032C832, 0xF064FA14},
};

CEffect* shine_hit(const Request& r) {
  // Starting on a real row keeps the pointer valid when the loop finds no match.
  const shine_hit_t* row = &kShineHits[0];
  // The loop runs to the end, so if an id were listed twice the later row would win.
  for (const shine_hit_t& h : kShineHits)
    if (h.id == r.id) row = &h;
  const float s = r.scale;
  SpawnHitStreaksToward(r.position, row->toward, 0.1f, s, 1.0, 0);
  // Two flashes with the same colours, at 1.5 and 2 times the scale, lie over each other.
  SpawnShineFlash(r.position, row->flash, 1.5f * s, row->flash_target, 0.2, 0);
  SpawnShineFlash(r.position, row->flash, 2.0f * s, row->flash_target, 0.2, 0);
  // 609 and 638 hold 0 here and skip the streaks; 437, 610 and 639 draw them.
  if (row->along) SpawnHitStreaksAlong(r.position, row->along, 1.2f * s, 12, 1.0f, 0.8, 0);
  SpawnHitRing(r.position, row->ring, s, 1, 1.4f, 0);
  return nullptr;
}

CEffect* effect_1(const Request& r) {
  // The size is 0.3 of the scale but at least 1.3, a floor that holds up to a scale of about 4.3.
  // A scale of 10 gives 3.
  const float size = std::max(1.3f, 0.3f * r.scale);
  // The clamped value follows the size between fixed limits: size 3 gives 2.1, raised to 3.8; size
  // 6 gives 4.2 and stays; size 12 gives 8.4, cut to 6.5.
  new efEffect::CExplode(r.position, size, false, 0x8CC85032, 0xFFFFFFFF, false, 0.5,
                         std::clamp(0.7f * size, 3.8f, 6.5f), 0);
  return nullptr;
}

CEffect* effect_4(const Request& r) {
  (void)r.scale;
  // Position is the sole input, so number 4 looks the same at any scale.
  new efEffect::CSmokeBall(r.position, 0xA0F0F0F0, 0xA0B4B4B4, 1.0);
  return nullptr;
}

CEffect* effect_6(const Request& r) {
  // Entry 0 is the white default and 1 to 6 are the variants. It colours the rings alone; the
  // white circle and the gathering piece below keep fixed colours.
  static constexpr std::uint32_t ring_colors[7] = {0x64FFFFFF, 0x64C85050, 0x646464C8, 0x5064FA14,
                                                   0x64969632, 0x78643296, 0x64C86432};
  // Checked before use as an index: variant 3 takes the fourth colour, while 7 or -1 takes white.
  const std::uint32_t ring = ring_colors[(r.variant >= 1 && r.variant <= 6) ? r.variant : 0];
  // The same group is built twice, the second 0.1 behind the first. A group is two rings, one
  // larger white circle and one gathering piece. The sizes are fixed numbers, so the request's
  // scale does not change this effect.
  for (int pass = 0; pass < 2; ++pass) {
    const double later = pass ? 0.1 : 0.0;
    for (int i = 0; i < 2; ++i) {
      // Start delays indexed by pass and ring: the first pass takes 0 and 0.08, the second 0.1 and
      // 0.18. The pass's own 0.1 is already included, so later must not be added again. A delay is
      // stored negated in m_time, and the null check is needed because that write goes through the
      // returned pointer.
      static constexpr double starts[4] = {0, 0.08, 0.1, 0.18};
      if (CBillboard* b = SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 40.0f, ring, 5))
        b->m_time = -starts[2 * pass + i];
    }
    if (CBillboard* b = SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 80.0f, 0x64FFFFFF, 5))
      b->m_time = -later;
    // Takes the same delay as the white circle of its pass, which keeps the two in step.
    auto* gather = new efEffect::CConcentrate(r.position, 0x786464C8, 5, 0.5, 0.02, 40.0f, 1.0f);
    gather->m_time = -later;
  }
  return nullptr;
}

CEffect* effect_9(const Request& r) {
  const float s = r.scale;
  // The same two squares and sound as 512, to which this number adds three ball bursts. A change
  // to the look of one leaves the other as it was.
  new efEffect::CMagicSquare(r.position, 0x286464C8, 1.0f, 3.0f * s, 1.0);
  new efEffect::CMagicSquare(r.position, 0x506464C8, -1.5f, 2.0f * s, 1.0);
  // The bursts differ in their last argument, 0, 0.3 and 0.6, and the first has a darker blue than
  // the other two.
  SpawnGlowBallBurst(r.position, 0xC83232C8, 1.5f * s, 5, 0);
  SpawnGlowBallBurst(r.position, 0xC86464C8, 1.5f * s, 5, 0.3);
  SpawnGlowBallBurst(r.position, 0xC86464C8, 1.5f * s, 5, 0.6);
  play("ef805");
  return nullptr;
}

CEffect* effect_11(const Request& r) {
  SpawnGlowBalls(r.position, 0xC8C86432, r.scale);
  SpawnHitRing(r.position, 0xF0C85032, r.scale, 1, 1.4f, 0);
  return nullptr;
}

CEffect* effect_18(const Request& r) {
  // Joins the spawn that 163 uses alone with the ring that 11 draws.
  SpawnStreakShineHit(r.position, r.scale);
  SpawnHitRing(r.position, 0xF0C85032, r.scale, 1, 1.4f, 0);
  return nullptr;
}

CEffect* effect_36(const Request& r) {
  // The size is three times the scale, so a scale of 2 asks for a ball of 6.
  SpawnThunderBall(r.position, 3.0f * r.scale, 1.0f, 0.6, false);
  play("ef153");
  play("ef098");
  return nullptr;
}

CEffect* effect_139(const Request& r) {
  SpawnSmokePuffs(r.position, 0xA0F0F0F0, r.scale, nullptr, 0);
  return nullptr;
}

CEffect* effect_140(const Request& r) {
  SpawnSmokeCloudColored(r.position, 0xA0F0F0F0, r.scale, nullptr, 0);
  return nullptr;
}

// The hit flare repeated param1 times, each 0.05 s after the last, scattered
// around the request's position.
CEffect* effect_154(const Request& r) {
  // The copy carries the flare's own parameters and each new position, while r keeps the caller's
  // repeat count and centre.
  Request copy = r;
  copy.param1.f = 90.0f;
  copy.param2.f = 3.0f;
  SpawnHitFlareLarge(copy, 0);
  play("sb024");
  // Read from r, since copy.param1 is now 90. The count includes the flare already spawned: 4 adds
  // three, and 1 or less adds none.
  const int count = ostrel::saturate_to_int32(r.param1.f);
  for (int i = 1; i < count; ++i) {
    const float up = ostrel::random_real(-1.0f, 1.0f);
    const float along = ostrel::random_real(-0.5f, 0.5f);
    // Measured from r.position, so the offsets do not add up over the loop. At a scale of 2 the
    // flares spread up to 1 sideways and 2 up or down, and z is left alone.
    copy.position = r.position + D3DXVECTOR3(along * r.scale, up * r.scale, 0);
    // The flare and its sound use the same delay and must change together to stay paired.
    SpawnHitFlareLarge(copy, 0.05 * i);
    play("sb024", 0.05 * i);
  }
  return nullptr;
}

CEffect* effect_164(const Request& r) {
  SpawnHitStreaksToward(r.position, 0xC8C86432, 0.1f, r.scale, 1.0, 0);
  SpawnHitRing(r.position, 0xF0C85032, r.scale, 1, 1.4f, 0);
  return nullptr;
}

CEffect* effect_165(const Request& r) {
  // 165 builds on 164, so an edit there changes both.
  effect_164(r);
  SpawnHitStreaksAlong(r.position, 0xF0C85032, 1.2f * r.scale, 12, 1.0f, 0.8, 0);
  return nullptr;
}

CEffect* effect_168(const Request& r) {
  // The rotation comes from param1 in degrees, as in the numbers that use turned.
  SpawnHitFlare(r.position, 0x78DC4669, r.scale, flare_rotation(r), 0xC8DC4669, 2.0f, false, 0);
  SpawnBallStreaks(r.position, 0x8CC86496, 0.3f, 1.1f * r.scale, 6, 0.6, 0);
  return nullptr;
}

CEffect* effect_172(const Request& r) {
  SpawnGlowBurst(r.position, 0xC8C86432, r.scale, 0);
  return nullptr;
}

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
  std::uint32_t line, main, balls, streaks;
  // Fills all four colours through pointers, so it must run before the spawns. For 292 the streak
  // colour is fetched but not used.
  ElementFlareColors(ostrel::saturate_to_int32(r.param2.f), &line, &main, &balls, &streaks);
  // The turn is taken from direction.x and passed on without the degree conversion that param1
  // gets elsewhere.
  SpawnHitFlare(r.position, line, r.scale, r.direction.x, main, 1.2f, true, 0);
  SpawnBallStreaks(r.position, balls, 0.15f, 1.1f * r.scale, 8, 0.6, 0);
  if (along) SpawnHitStreaksAlong(r.position, streaks, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  play(along ? "sb021" : "sb020");
  return nullptr;
}

CEffect* effect_292(const Request& r) { return element_flare(r, false); }
CEffect* effect_293(const Request& r) { return element_flare(r, true); }

// 295 and 296: the element hit of param1 with its streaks.
CEffect* element_hit(const Request& r, bool ring) {
  // The element index arrives as a float; the saturating conversion avoids a plain cast, which is
  // undefined outside the range of int.
  const int k = ostrel::saturate_to_int32(r.param1.f);
  const std::uint32_t glow = ElementColorARGB(k);
  const std::uint32_t shade = ElementShadeRGB(k);
  const std::uint32_t flash = ElementColorRGB(k);
  SpawnElementHit(r.position, glow, r.scale, flash, shade);
  SpawnHitStreaks(r.position, glow, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  // Only 296 adds the circle, in the glow colour with its alpha halved so that it stays fainter
  // than the streaks.
  if (ring) SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 1.5f * r.scale, HalveAlpha(glow), 5);
  play(ring ? "sb006" : "sb005");
  return nullptr;
}

CEffect* effect_295(const Request& r) { return element_hit(r, false); }
CEffect* effect_296(const Request& r) { return element_hit(r, true); }

// 297 to 302: the element burst colours of param1 (the soft set from 300 on),
// with or without the burst and the streaks along the ground.
struct burst_row_t {
  bool soft;
  bool burst;
  // Ignored when burst is false, as in the row of 297.
  float burst_size;  // times the scale
  bool along;
  // Played without a check, so it must be set in each row. A null sound2 leaves the second sound
  // out.
  const char* sound1;
  const char* sound2;
};
// Rows stand in the order of the numbers from 297. 299 is row 2: normal colours, a full burst,
// streaks and two sounds. 300 is row 3: soft colours, a burst of half the scale, no streaks and
// one sound.
constexpr burst_row_t kBurstRows[] = {
    {false, false, 1.0f, false, "sb024", nullptr}, {false, true, 1.0f, false, "sb024", "sb023"},
    {false, true, 1.0f, true, "sb021", "sb023"},   {true, true, 0.5f, false, "sb024", nullptr},
    {true, true, 1.0f, false, "sb024", "sb023"},   {true, true, 1.0f, true, "sb021", "sb023"},
};

CEffect* element_burst(const Request& r) {
  const burst_row_t& row = run_row(kBurstRows, r.id, 297);
  std::uint32_t balls, burst, streaks, ring;
  const int k = ostrel::saturate_to_int32(r.param1.f);
  // Either call fills the same four variables, so the choice of set ends here and the spawns need
  // no further cases.
  if (row.soft)
    ElementBurstColorsSoft(k, &balls, &burst, &streaks, &ring);
  else
    ElementBurstColors(k, &balls, &burst, &streaks, &ring);
  if (row.burst) SpawnHitBurst(r.position, burst, row.burst_size * r.scale, 0);
  // The balls and the double ring appear for all six numbers; the burst and the streaks depend on
  // the row.
  SpawnBallStreaks(r.position, balls, 0.15f, 1.1f * r.scale, 8, 0.6, 0);
  if (row.along) SpawnHitStreaksAlong(r.position, streaks, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  SpawnDoubleRing(r.position, ring, r.scale, 0);
  play(row.sound1);
  if (row.sound2) play(row.sound2);
  return nullptr;
}

CEffect* effect_320(const Request& r) {
  SpawnRingWaveNoDepth(r.position, 0x3C6464C8, 3.0f * r.scale, 0x4664FA14, 1.0f, 0.6);
  play("ef70z2");
  play("ef933");
  return nullptr;
}

CEffect* effect_373(const Request& r) {
  SpawnHitStreaks(r.position, 0xC8FFFFFF, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  SpawnTexturedBillboardSqrt("circle_30", r.position, 0.4, 1.5f * r.scale, 0x64FFFFFF, 5);
  play("sc015");
  return nullptr;
}

CEffect* effect_454(const Request& r) {
  // The rotation is a fixed 0, so param1 does not turn this flare.
  SpawnHitFlare(r.position, 0x8C32C832, r.scale, 0, 0xC832C832, 1.0f, true, 0);
  SpawnBallStreaks(r.position, 0x8C64FA14, 0.15f, 1.1f * r.scale, 8, 0.6, 0);
  SpawnHitStreaksAlong(r.position, 0xF0145014, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  SpawnHitRing(r.position, 0xC832C832, r.scale, 1, 1.1f, 0);
  play("sb021");
  return nullptr;
}

CEffect* effect_455(const Request& r) {
  SpawnHitFlare(r.position, 0xA0C85032, r.scale, 0, 0xDCC85032, 1.2f, true, 0);
  SpawnBallStreaks(r.position, 0x8CC86432, 0.15f, 1.1f * r.scale, 8, 0.6, 0);
  SpawnHitRing(r.position, 0xDCC85032, r.scale, 1, 1.1f, 0);
  // The sound waits for the flare's streaks, which start 0.05 s apart.
  play("sb020", 0.05);
  return nullptr;
}

CEffect* effect_461(const Request& r) {
  struct colors_t {
    std::uint32_t balls, ring;
  };
  // Each pair belongs to one variant, with entry 0 for a request whose variant is outside 1 to 6.
  static constexpr colors_t sets[7] = {{0xC8C86432, 0xF0C83232}, {0xC8C85032, 0xF0C83232}, {0xC86464C8, 0xF03232C8},
                                       {0xC864FA14, 0xF0145014}, {0xC8969632, 0xF03C3C14}, {0xC8643296, 0xF050283C},
                                       {0xC8C86432, 0xF0C85032}};
  // Guards the index: variant 6 takes the last pair, while 7 or a negative value takes the first.
  const colors_t& c = sets[(r.variant >= 1 && r.variant <= 6) ? r.variant : 0];
  SpawnGlowBalls(r.position, c.balls, r.scale);
  SpawnHitRing(r.position, c.ring, r.scale, 1, 1.4f, 0);
  // Drawn in the ring's colour, so changing the second value of a pair recolours both pieces.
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
  // Either sound may be null here, unlike in burst_row_t, so a row can be silent.
  const char* sound1;
  const char* sound2;
};
// Row 0 is 481. 483 is row 2 with size 4, so at a scale of 2 its explosion is 8, and it plays
// nothing.
constexpr explosion_row_t kExplosionRows[] = {
    {0xC8C85032, 8, "ef073", nullptr}, {0xC8C85032, 13, "ef073", "ef803"}, {0xC8643296, 4, nullptr, nullptr},
    {0xC8643296, 8, "ef073", nullptr}, {0xC8643296, 13, "ef073", "ef803"},
};
// A separate run for 489 and 490, since 486 to 488 lie between it and the end of the first one.
constexpr explosion_row_t kYellowExplosionRows[] = {
    {0xC8969632, 3.5f, nullptr, nullptr},
    {0xC8969632, 6, "ef073", nullptr},
};

CEffect* explosion(const explosion_row_t& row, const Request& r) {
  SpawnExplosion(r.position, row.color, row.size * r.scale);
  if (row.sound1) play(row.sound1);
  if (row.sound2) play(row.sound2);
  return nullptr;
}

// The number given to run_row must be the first one of the range in kCoreCases, or the rows shift
// against the numbers.
CEffect* effect_481(const Request& r) { return explosion(run_row(kExplosionRows, r.id, 481), r); }
CEffect* effect_489(const Request& r) { return explosion(run_row(kYellowExplosionRows, r.id, 489), r); }

// The two colours of one burst, used by both tables below and by 582, which writes its pairs in
// place.
struct status_row_t {
  std::uint32_t puff, bubble;
};
// Seven rows for 492 to 498. 496 is row 4, and its two colours differ in alpha alone, as in the
// other rows.
constexpr status_row_t kStatusRows[] = {{0xA032C832, 0x7832C832}, {0xA0C86496, 0x78C86496}, {0xA0C86432, 0x78C86432},
                                        {0x78FFFFFF, 0x5AFFFFFF}, {0xA0643296, 0x78643296}, {0xA0505050, 0x78505050},
                                        {0xA0C83232, 0x78C83232}};
// 501 and 502 have a table of their own because 499 and 500 go to other functions. Looked up from
// 492, 501 would be index 9, past the seven rows, and would fall back to the first.
constexpr status_row_t kStatusRowsLate[] = {{0xA0C85032, 0x78C85032}, {0xA03232C8, 0x783232C8}};

// Callers choose the colours and nothing else; the two sizes, 1.5 times the scale and the scale
// itself, are set here for every burst that goes through it.
void status_burst(const Request& r, const status_row_t& row) {
  SpawnBatStatusBurst(r.position, row.puff, 1.5f * r.scale, r.scale, row.bubble, 5);
}

CEffect* effect_492(const Request& r) {
  status_burst(r, run_row(kStatusRows, r.id, 492));
  return nullptr;
}

CEffect* effect_501(const Request& r) {
  status_burst(r, run_row(kStatusRowsLate, r.id, 501));
  return nullptr;
}

CEffect* effect_504(const Request& r) {
  SpawnGlowBurst(r.position, 0xC86464C8, r.scale, 0);
  return nullptr;
}

CEffect* effect_505(const Request& r) {
  static constexpr std::uint32_t colors[] = {0xC8C86432, 0xC86464C8};
  // Copied by value and used for both pieces, so 505 and 506 differ in this one colour.
  const std::uint32_t color = run_row(colors, r.id, 505);
  SpawnGlowBurst(r.position, color, r.scale, 0);
  SpawnHitStreaksAlong(r.position, color, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  play("sb005");
  return nullptr;
}

CEffect* effect_510(const Request& r) {
  // Eight entries for variants 0 to 7, the first being the white default.
  static constexpr std::uint32_t colors[8] = {0xC8FFFFFF, 0xC8C85032, 0xC86464C8, 0xA064FA14,
                                              0xC8969632, 0xC8643296, 0xC8C86432, 0xC86464C8};
  // Variant 5 takes the sixth colour, while 8 or -1 takes white instead of reading past the table.
  // The pointer is not kept, so nothing here can change the object afterwards.
  new efEffect::CSkill(r.position, colors[(r.variant >= 1 && r.variant <= 7) ? r.variant : 0], r.scale,
                       1.5f * r.scale, 1.0);
  play("ef802");
  return nullptr;
}

CEffect* effect_511(const Request& r) {
  // The white entry of 510 as a number of its own: it takes no variant and has a different sound.
  new efEffect::CSkill(r.position, 0xC8FFFFFF, r.scale, 1.5f * r.scale, 1.0);
  play("ef107");
  return nullptr;
}

CEffect* effect_512(const Request& r) {
  new efEffect::CMagicSquare(r.position, 0x286464C8, 1.0f, 3.0f * r.scale, 1.0);
  new efEffect::CMagicSquare(r.position, 0x506464C8, -1.5f, 2.0f * r.scale, 1.0);
  play("ef805");
  return nullptr;
}

CEffect* effect_578(const Request& r) {
  // The wave is asked for at three times the scale, while the cloud below takes the scale
  // unchanged.
  SpawnRingWave(r.position, 0xA06464C8, 3.0f * r.scale, 0xC8C85032, 1.0f, 0.6);
  SpawnSmokeCloud(r.position, r.scale, 0xA0C8C8C8);
  play("sb006");
  return nullptr;
}

CEffect* effect_582(const Request& r) {
  // The braces build a temporary row, which lives until the call returns. status_burst must
  // therefore not keep the reference. The black burst comes first and the coloured one goes to the
  // same place.
  status_burst(r, {0x78000000, 0x5A000000});
  status_burst(r, {0x78643296, 0x5A643296});
  // The delay is left at its default of 0, so the five sounds are requested at once.
  for (const char* name : {"ef807z", "ef063", "ef064", "ef098", "ef103"}) play(name);
  return nullptr;
}

CEffect* effect_600(const Request& r) {
  // Called directly for what it spawns; its null result is dropped. 600 is thus 599 with streaks.
  turned<SpawnCrossSlashHit>(r);
  SpawnHitStreaksAlong(r.position, 0xF0C85032, 1.2f * r.scale, 12, 0.5f, 0.8, 0);
  return nullptr;
}

struct case_t {
  // The first and last numbers are both included, so a single number is written twice.
  int first;
  int last;
  EffectCaseFn fn;
};

// The numbers rise and no range overlaps another, so the order of the rows does not affect the
// result. A range must match the table its function reads: 297 to 302 needs six rows, and a number
// beyond them would draw row 0.
constexpr case_t kCoreCases[] = {
    {1, 1, effect_1},
    {4, 4, effect_4},
    {6, 6, effect_6},
    {9, 9, effect_9},
    {11, 11, effect_11},
    {12, 12, SpawnAtScale<SpawnGlowRingHit>},
    {18, 18, effect_18},
    {36, 36, effect_36},
    {139, 139, effect_139},
    {140, 140, effect_140},
    {154, 154, effect_154},
    {160, 160, SpawnAtScale<SpawnGlowRingBurst>},
    {162, 162, SpawnAtScale<SpawnStreakFlashPair>},
    {163, 163, SpawnAtScale<SpawnStreakShineHit>},
    {164, 164, effect_164},
    {165, 165, effect_165},
    {166, 166, turned<SpawnOrangeFlareHit>},
    {167, 167, turned<SpawnOrangeFlareHitLong>},
    {168, 168, effect_168},
    {169, 169, turned<SpawnPinkFlareHit>},
    {170, 170, turned<SpawnBlueFlareHitSmall>},
    {171, 171, turned<SpawnStandardHit>},
    {172, 172, effect_172},
    {173, 173, SpawnAtScale<SpawnBloodSplash>},
    {174, 174, SpawnAtScale<SpawnBloodSpray>},
    {290, 290, effect_290},
    {291, 291, effect_291},
    {292, 292, effect_292},
    {293, 293, effect_293},
    {295, 295, effect_295},
    {296, 296, effect_296},
    {297, 302, element_burst},
    {320, 320, effect_320},
    {373, 373, effect_373},
    {437, 437, shine_hit},
    {454, 454, effect_454},
    {455, 455, effect_455},
    {461, 461, effect_461},
    {480, 480, effect_480},
    {481, 485, effect_481},
    {489, 490, effect_489},
    {492, 498, effect_492},
    {499, 499, SpawnAtScale<SpawnBatStatusBurstBlack>},
    {500, 500, SpawnAtScale<SpawnBatStatusBurstYellow>},
    {501, 502, effect_501},
    {503, 503, SpawnAtScale<SpawnBatStatusRainbow>},
    {504, 504, effect_504},
    {505, 506, effect_505},
    {510, 510, effect_510},
    {511, 511, effect_511},
    {512, 512, effect_512},
    {578, 578, effect_578},
    {582, 582, effect_582},
    {599, 599, turned<SpawnCrossSlashHit>},
    {600, 600, effect_600},
    {609, 609, shine_hit},
    {610, 610, shine_hit},
    {638, 638, shine_hit},
    {639, 639, shine_hit},
};

}  // namespace

// Aliases (161 of 12, 294 of 290, 486 of 480) take their group's row.
void RegisterCoreEffectCases() {
  // A range is registered number by number with the same function: 481 to 485 makes five SetCase
  // calls for effect_481, which later picks its row from the id in the request.
  for (const case_t& c : kCoreCases)
    for (int id = c.first; id <= c.last; ++id) EffectCaseTable::SetCase(id, c.fn);
}
