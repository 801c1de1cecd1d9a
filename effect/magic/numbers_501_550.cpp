// The elemental numbers 501 to 550.
#include <cmath>

#include "effect/kit/effect_cases.h"
#include "effect/kit/rotate_hit.h"
#include "effect/magic/impacts.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/railgun.h"
#include "effect/kit/glaciation.h"
#include "effect/magic/bubble_splash.h"
#include "effect/magic/flash_lines.h"
#include "effect/magic/magic_cases.h"

namespace {

using Request = EffectRequest;

CEffect* effect_542(const Request& r) {
  SpawnRotateHitField(r.position);
  return nullptr;
}

// 544 and 548: a rotating hit of size 15, blue with the field's sounds or red.
CEffect* effect_544(const Request& r) {
  // 548 returns from inside this branch, so the four sounds below belong to 544 alone. Size and
  // the closing 0.3 are the same for both; the colour differs.
  if (r.id == 548) {
    PlayCaseSound("ef073");
    PlayCaseSound("ef810");
    new efEffect::CRotateHit(r.position, 15, 0xC8C83232, 0.3);
    return nullptr;
  }
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) PlayCaseSound(name);
  new efEffect::CRotateHit(r.position, 15, 0xC86464C8, 0.3);
  return nullptr;
}

CEffect* effect_547(const Request& r) {
  SpawnRotateHitRed(r.position);
  return nullptr;
}

// The request's direction x is the angle along the floor.
CEffect* effect_549(const Request& r) {
  // An angle of 0 points along +z and a quarter turn along +x. With y at 0 the vector stays level,
  // and sine and cosine give it length 1, so it needs no normalizing.
  const float a = r.direction.x;
  SpawnConeThrust(r.position, D3DXVECTOR3(std::sin(a), 0, std::cos(a)), 0.05);
  SpawnRotateHitRed(r.position);
  return nullptr;
}

CEffect* effect_509(const Request& r) {
  SpawnThunderBallFlash(r.position, r.scale);
  return nullptr;
}

// The thunder field, its bolts and rings growing from 537 to 539, with more
// sounds.
CEffect* effect_537(const Request& r) {
  struct row_t {
    float width, ring;
    int sounds;
  };
  static constexpr row_t kRows[] = {{0.65f, 0.65f, 2}, {0.9f, 0.95f, 3}, {1.25f, 1.35f, 4}};
  static constexpr const char* kSounds[] = {"ef153", "ef931", "ef930", "ef803"};
  // The id is the index, with no range check: only 537 to 539 may be registered for this function
  // unless kRows grows too. 538 takes row 1, with factors 0.9 and 0.95, and plays the first three
  // sounds: ef153, ef931 and ef930.
  const row_t& row = kRows[r.id - 537];
  for (int i = 0; i < row.sounds; ++i) PlayCaseSound(kSounds[i]);
  // The row's two factors set the strength; the request's scale is not read.
  new efEffect::CThunder(r.position, 40, row.width, row.ring);
  return nullptr;
}

// Two ring waves 0.1 s apart.
CEffect* effect_550(const Request& r) {
  PlayCaseSound("ef073");
  // The wave's counter starts at 1 and its limit is 3, which leaves room for two rings.
  new efEffect::CWaveImpact(r.position, r.scale, 0x4B6464C8, 0x5AC86432);
  return nullptr;
}

// The ice paths of three strengths along the request's angle.
CEffect* effect_534(const EffectRequest& r) {
  // The strengths are fixed pairs, stepping by 0.15 and 1: 0.45 and 4.5 here, 0.6 and 5.5 for 535,
  // 0.75 and 6.5 for 536. The request's scale plays no part.
  SpawnIcePath(r.position, r.direction.x, 0.45f, 4.5f);
  return nullptr;
}

CEffect* effect_535(const EffectRequest& r) {
  SpawnIcePath(r.position, r.direction.x, 0.6f, 5.5f);
  return nullptr;
}

CEffect* effect_536(const EffectRequest& r) {
  SpawnIcePath(r.position, r.direction.x, 0.75f, 6.5f);
  return nullptr;
}

}  // namespace

namespace {

CEffect* effect_540(const EffectRequest& r) {
  SpawnFlashLineHit(r.position);
  return nullptr;
}
}  // namespace

void RegisterElementalNumbers501To550() {
  // 544 and 548 need separate rows although they share a function, because a range would also take
  // in 545 and 547, which have their own.
  static constexpr EffectCaseRow kCases[] = {
      {509, effect_509},
      {534, effect_534},
      {535, effect_535},
      {536, effect_536},
      {537, 539, effect_537},
      {542, effect_542},
      {544, effect_544},
      {547, effect_547},
      {548, effect_544},
      {549, effect_549},
      {550, effect_550},
      {513, SpawnAtScale<SpawnBloodSplashScatter>},
      {540, effect_540},
      {541, ElementalFlashLineSmall<false>},
      {545, ElementalFlashLineLarge<false>},
  };
  SetEffectCases(kCases);
}
