// The effect numbers of the skill family whose pieces exist.
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/ease.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/magic/rotate_hit.h"
#include "effect/numbers/effect_cases.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/hit_presets.h"
#include "effect/skills/knife_hits.h"
#include "effect/status/magic_circle.h"
#include "effect/skills/white_smoke.h"

namespace {

using Request = EffectRequest;

// The presets take param1 as the flare's rotation in radians.
template <auto Spawn>
CEffect* skill_turned(const Request& r) {
  Spawn(r.position, r.scale, r.param1.f);
  return nullptr;
}

CEffect* effect_5(const Request& r) {
  SpawnColoredCombo(r.position, r.variant, r.scale);
  return nullptr;
}

// A blue rotating hit with a flare ring after it.
CEffect* effect_84(const Request& r) {
  new efEffect::CRotateHit(r.position, r.scale, 0xC86464C8, 0.3);
  SpawnHitFlareRing(r.position, r.scale, 0);
  for (const char* name : {"ef810", "ef061", "ef014"}) PlaySoundEffect(name, 100, 0);
  return nullptr;
}

// The ring hit always at scale 7, whatever the request's.
CEffect* effect_65(const Request& r) {
  SpawnKnifeRingHit(r.position, 0xC86464C8, 7.0f, 0);
  PlaySoundEffect("sb022", 100, 0);
  return nullptr;
}

CEffect* effect_157(const Request& r) {
  SpawnKnifeSlashHit(r.position, 0xC8643296, r.scale);
  return nullptr;
}

// The angled ring hits: param1 the angle in degrees, the request's angle
// the mirror.
template <auto Spawn>
CEffect* knife_angled(const Request& r) {
  Spawn(r.position, r.scale, r.param1.f, r.direction.x);
  return nullptr;
}

// Four ring pairs, two wide rings and two upright bursts.
CEffect* effect_435(const Request& r) {
  const float s = r.scale;
  for (int i = 0; i < 4; ++i) {
    SpawnTexturedBillboardSeries({"circle_11", 1, 0, 0.05 * i, 0.4}, r.position, 3 * s, 0x50644BC8, 5);
    SpawnTexturedBillboardSeries({"circle_02", 1, 0, 0.05 * i, 0.4}, r.position, 3 * s, 0x80808080, 6);
  }
  SpawnTexturedBillboardSeries({"circle_04", 2, 0.08, 0, 0.4}, r.position, 4.6f * s, 0x50FFFFFF, 5);
  for (int i = 0; i < 2; ++i) SpawnKnifeBurst(r.position, 0xC8643296, s, 7.5f * s, static_cast<float>(-kEffectPi / 2));
  for (const char* name : {"ef908", "ef909", "ef933", "ef044"}) PlaySoundEffect(name, 100, 0);
  return nullptr;
}

// The twin hit under a pale wide ring, with dark streaks drawn in. The
// catalogue gives only the colours here; the ring takes the wide rings' size
// and life, the gathering the knife slash's length and the usual half second.
CEffect* effect_398(const Request& r) {
  const float s = r.scale;
  SpawnTwinKnifeHit(r.position, s);
  SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 4.6f * s, 0xA0F0F0F0, 5);
  new efEffect::CConcentrate(r.position, 0xA0000000, 5, 0.5, 0.02, 7.5f * s, 1.0f);
  return nullptr;
}

// Three delayed ring hits 0.15 s apart.
CEffect* effect_640(const Request& r) {
  const float s = r.scale;
  for (int k = 0; k < 3; ++k) {
    const double d = 0.15 * k;
    SpawnTexturedBillboardSeries({"circle_11", 3, 0.05, d, 0.4}, r.position, 2.2f * s, 0x50644BC8, 5);
    SpawnTexturedBillboardSeries({"circle_04", 2, 0.08, d, 0.4}, r.position, 2.6f * s, 0x50FFFFFF, 5);
    for (const char* name : {"ef909", "ef933", "ef044", "ef703"}) PlaySoundEffect(name, 100, d);
    SpawnKnifeBurstDelayed(r.position, s, d);
  }
  return nullptr;
}

// An orange ring hit, then a 3 x 3 grid of magic-circle bursts and a red
// rotating hit, both 0.2 s late.
CEffect* effect_707(const Request& r) {
  const float s = r.scale;
  SpawnKnifeRingHit(r.position, 0xDCC85032, 0.6f * s, static_cast<float>(kEffectPi / 2));
  for (int row = -1; row <= 1; ++row)
    for (int column = -1; column <= 1; ++column)
      SpawnMagicCircleBurst(r.position + D3DXVECTOR3(column * s / 2, 0, row * s / 2), false, 0.4f * s, 0.8f * s,
                            0.3, -(0.2 + 0.02 * row));
  auto* hit = new efEffect::CRotateHit(r.position, 1.2f * s, 0xF0C83232, 0.3);
  hit->m_time = -0.2;
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) PlaySoundEffect(name, 100, 0.2);
  return nullptr;
}

// An orange hit burst with rising smoke and scattered glow balls; 286 adds
// streaks along the ground and the field's sound.
CEffect* effect_285(const Request& r) {
  const float s = r.scale;
  SpawnHitBurst(r.position, 0xDCC83232, s, 0);
  SpawnBallStreaks(r.position, 0x8CC85032, 0.15f, 1.1f * s, 8, 0.6, 0);
  if (r.id == 286) SpawnHitStreaksAlong(r.position, 0xF0C83232, 1.2f * s, 12, 0.5f, 0.8, 0);
  SpawnDoubleRing(r.position, 0xC8C85032, 0.8f * s, 0);
  SpawnSmokeBurst(r.position - D3DXVECTOR3(0, 0.15f * s, 0), 0.3f * s, 0.5, 0.3);
  SpawnBallScatter(r.position, 0.6f * s);
  for (const char* name : {"sb002", "sb005", "ef064"}) PlaySoundEffect(name, 100, 0);
  if (r.id == 286) PlaySoundEffect("ef060", 100, 0);
  return nullptr;
}

struct skill_case_t {
  int id;
  EffectCaseFn fn;
};

constexpr skill_case_t kSkillCases[] = {
    {2, SpawnAtScale<SpawnWhiteSmoke>},
    {3, SpawnAtScale<SpawnWhiteSmokeCloud>},
    {5, effect_5},
    {13, skill_turned<SpawnHitFlareRing>},
    {14, skill_turned<SpawnStandardHitRing>},
    {15, skill_turned<SpawnFlameHitFlareRing>},
    {16, skill_turned<SpawnFlameHitRing>},
    {17, SpawnAtScale<SpawnImpactFlash>},
    {65, effect_65},
    {84, effect_84},
    {157, effect_157},
    {159, SpawnAtScale<SpawnTwinKnifeHit>},
    {203, SpawnAtScale<SpawnKnifeSlashHitBlue>},
    {204, knife_angled<SpawnKnifeRingHitAngled>},
    {285, effect_285},
    {286, effect_285},
    {398, effect_398},
    {435, effect_435},
    {640, effect_640},
    {706, knife_angled<SpawnKnifeRingHitAngledOrange>},
    {707, effect_707},
    {709, SpawnAtScale<SpawnRingSparkHit>},
};

}  // namespace

void RegisterSkillEffectCases() {
  for (const skill_case_t& c : kSkillCases) EffectCaseTable::SetCase(c.id, c.fn);
}
