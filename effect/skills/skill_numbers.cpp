// The effect numbers of the skill family whose pieces exist.
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/magic/rotate_hit.h"
#include "effect/numbers/effect_cases.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/hit_presets.h"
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
    {84, effect_84},
};

}  // namespace

void RegisterSkillEffectCases() {
  for (const skill_case_t& c : kSkillCases) EffectCaseTable::SetCase(c.id, c.fn);
}
