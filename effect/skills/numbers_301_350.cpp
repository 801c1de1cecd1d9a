// The skill numbers 301 to 350.
#include "effect/effect.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/fire_bottles.h"
#include "effect/skills/lightning_pillars.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_numbers.h"
#include "effect/skills/skill_cases.h"

namespace {

using Request = EffectRequest;

// The ice slash in three grades: L, the shard value (a factor of the
// scale) and the ring.
template <bool Sound, int Length10, int Reach10, bool Ring>
CEffect* skill_ice_slash(const Request& r) {
  const float s = r.scale;
  SpawnIceSlashHit(r.position, Sound, s, r.param1.f, r.direction.x, Length10 / 10.0f, Reach10 / 10.0f * s, Ring);
  return nullptr;
}

// The spark fountain in three grades at the request's angle.
template <bool Sound, int Length10, int Reach10, bool Ring>
CEffect* skill_fountain(const Request& r) {
  const float s = r.scale;
  SpawnSparkFountain(r.position, Sound, s, r.param1.f, r.direction.x, Length10 / 10.0f, Reach10 / 10.0f * s, Ring, 4,
                     0);
  return nullptr;
}

CEffect* effect_312(const Request& r) {
  SpawnRisingParticleColumn(r.position, 0xC83232C8, 2 * r.scale, 5);
  return nullptr;
}

CEffect* effect_314(const Request& r) {
  SpawnVioletParticleColumn(r.position, 2 * r.scale);
  return nullptr;
}

// A pillar strike after parameter 1 seconds, its rings waiting as well.
CEffect* effect_344(const Request& r) {
  const double delay = RequestSeconds(r.param1.f);
  auto* strike = new efEffect::CYayoiSkill7(r.position, false, delay, 1.75f * r.scale);
  strike->m_time = -delay;
  return nullptr;
}

// Only a request whose parameter 1 is 0 makes the aura.
template <std::uint32_t Color>
CEffect* skill_upper_when_first(const Request& r) {
  if (r.param1.f == 0) new efEffect::CUpper(r.position, Color, 1.0f, true, 5, r.scale);
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers301To350() {
  static constexpr EffectCaseRow kCases[] = {
      {308, skill_ice_slash<false, 10, 0, false>},
      {309, skill_ice_slash<true, 14, 15, false>},
      {310, skill_ice_slash<true, 30, 20, true>},
      {311, SkillDrain},
      {312, effect_312},
      {313, SkillDrain},
      {314, effect_314},
      {315, 316, SkillDrain},
      {321, skill_fountain<false, 10, 0, false>},
      {322, skill_fountain<true, 14, 15, false>},
      {323, skill_fountain<true, 30, 20, true>},
      {333, SpawnAtScale<SpawnMolotovSmall>},
      {334, SpawnAtScale<SpawnMolotovMedium>},
      {335, SpawnAtScale<SpawnMolotovLarge>},
      {344, effect_344},
      {350, skill_upper_when_first<0xC8C83232>},
  };
  SetEffectCases(kCases);
}
