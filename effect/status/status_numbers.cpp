// The effect numbers of the status, item and special-move family whose
// pieces exist.
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/magic/rotate_hit.h"
#include "effect/numbers/effect_cases.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/crush.h"
#include "platform/d3d/d3d_object.h"
#include "effect/status/concentrated_strike.h"
#include "effect/status/magic_circle.h"
#include "effect/status/popup.h"

namespace {

using Request = EffectRequest;

// Two small bursts, the second 0.02 s late.
CEffect* effect_543(const Request& r) {
  for (int i = 0; i < 2; ++i) SpawnMagicCircleBurst(r.position, false, 3, 6, 0.3, -0.02 * i);
  return nullptr;
}

// A wider square walk of 32 bursts around the field of the rotating hit.
CEffect* effect_580(const Request& r) {
  static const D3DXVECTOR3 kWalk[16] = {
      {10, 0, 0},   {10, 0, -5},  {10, 0, -10}, {5, 0, -10}, {0, 0, -10}, {-5, 0, -10}, {-10, 0, -10}, {-10, 0, -5},
      {-10, 0, 0},  {-10, 0, 5},  {-10, 0, 10}, {-5, 0, 10}, {0, 0, 10},  {5, 0, 10},   {10, 0, 10},   {10, 0, 5}};
  for (int i = 0; i < 32; ++i)
    SpawnMagicCircleBurst(r.position + kWalk[i % 16], false, 3, 6, 0.3, -(0.04 + 0.016 * i));
  SpawnRotateHitField(r.position);
  return nullptr;
}

// A small burst and a rock thrust up through it; the rock's mesh is its own,
// as its break animation runs on its own clock.
CEffect* effect_409(const Request& r) {
  const float s = r.scale;
  SpawnMagicCircleBurst(r.position, true, 0.4f * s, 0.8f * s, 0.3, 0);
  const float k = s / 12 * 1.25f;
  auto* rock = new efEffect::CCrush(r.position - D3DXVECTOR3(0, k, 0), D3DXVECTOR3(2 * k, 4 * k, 2 * k));
  LoadEffectMesh(rock->m_mesh.put(), "crush_break", nullptr);
  PlaySoundEffect("ef060", 100, 0);
  PlaySoundEffect("ef061", 100, 0);
  return nullptr;
}

CEffect* effect_87(const Request& r) {
  SpawnConcentratedStrikeLight(r.position, r.scale);
  return nullptr;
}

CEffect* effect_387(const Request& r) {
  SpawnConcentratedStrikeHeavy(r.position, r.scale, r.id == 618);
  return nullptr;
}

// A strike of size 7 whatever the scale, then a magic-circle diamond and a
// rotating hit of the scale 0.2 s later; 457 strikes heavy on a wider
// diamond with two more sounds.
CEffect* effect_456(const Request& r) {
  const bool heavy = r.id == 457;
  if (heavy) {
    SpawnConcentratedStrikeHeavy(r.position, 7);
  } else {
    SpawnConcentratedStrike(r.position, false, 7, false);
  }
  SpawnMagicCircleDiamond(r.position, heavy ? 4 : 3, r.scale, 0.2);
  auto* hit = new efEffect::CRotateHit(r.position, 1.2f * r.scale, 0xC8C85032, 0.3);
  hit->m_time = -0.2;
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) PlaySoundEffect(name, 100, 0.2);
  if (heavy)
    for (const char* name : {"ef803", "ef806"}) PlaySoundEffect(name, 100, 0.2);
  return nullptr;
}

CEffect* effect_542(const Request& r) {
  SpawnRotateHitField(r.position);
  return nullptr;
}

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

struct status_case_t {
  int id;
  EffectCaseFn fn;
};

constexpr status_case_t kStatusCases[] = {
    {55, SpawnAtScale<SpawnMagicCircleStrike>},
    {87, effect_87},
    {387, effect_387},
    {409, effect_409},
    {456, effect_456},
    {457, effect_456},
    {542, effect_542},
    {543, effect_543},
    {580, effect_580},
    {618, effect_387},
    {686, effect_686},
    {687, effect_686},
    {688, effect_688},
    {689, effect_688},
    {690, effect_688},
    {691, effect_688},
    {692, effect_688},
    {693, effect_688},
    {694, effect_688},
};

}  // namespace

void RegisterStatusEffectCases() {
  for (const status_case_t& c : kStatusCases) EffectCaseTable::SetCase(c.id, c.fn);
}
