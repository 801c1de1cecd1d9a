// The skill numbers 651 to 700.
#include "effect/kit/angled_slash.h"
#include "effect/kit/combo.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/enchant.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/skill_numbers.h"
#include "effect/kit/falling_leaves.h"
#include "effect/skills/skill_cases.h"
#include "effect/skills/long_emitters.h"
#include "effect/kit/explosion.h"

CEffect* SkillSakura(const EffectRequest& r) {
  struct leaves_t {
    const char* texture;
    std::uint32_t color;
    float size;
  };
  static constexpr leaves_t kLeaves[] = {
      {"sakura", 0xD2FFFFFF, 0.5f}, {"maple", 0xE1FFFFFF, 0.8f}, {"ginkgo", 0xE1FFFFFF, 0.7f}, {"plume", 0xD2FFFFFF, 0.8f}};
  const leaves_t& leaves = kLeaves[(r.id - 700) & 3];
  const float s = r.scale;
  // A life of 0 (or one that is no life at all) is the usual 2 s.
  const double life = RequestSeconds(r.param1.f);
  new efEffect::CSakura(leaves.texture, r.position + D3DXVECTOR3(0, 2 * s, 0), leaves.color, 10 * s, 120,
                        r.position.y, 2, true, life > 0 ? life : 2.0, RequestSeconds(r.param2.f), leaves.size * s);
  return nullptr;
}

namespace {

// The enchantment of the variant's colour, with a combo burst and an aura
// updated in the second group.
CEffect* effect_657(const EffectRequest& r) {
  std::uint32_t main = 0xC832C832, second = 0x78145014;
  switch (r.variant) {
    case 1:
      main = 0xC8C86432, second = 0x78C83232;
      break;
    case 4:
      main = 0xC8969632, second = 0x78502814;
      break;
    case 5:
      main = 0xC8643296, second = 0x7828143C;
      break;
    case 7:
      main = 0xC86464C8, second = 0x783232C8;
      break;
    default:
      break;
  }
  const std::uint32_t soft = HalveAlpha(main);
  const float s = r.scale;
  EffectSpawnGroup2 = 1;
  new efEffect::CCombo(r.position, soft, second, true, 5, s);
  new efEffect::CUpper(r.position, main, s / 3, true, 5, s);
  EffectSpawnGroup2 = 0;
  return new efEffect::CEffectEnchant(r.position, soft, s);
}

// Hit streaks, then the number's burst: a smoke spiral, two ice sprays or
// a crackle of bolts.
CEffect* effect_659(const EffectRequest& r) {
  SpawnHitStreaksToward(r.position, 0xC8C83232, 0.1f, 0.7f * r.scale, 1.0, 0.1);
  SpawnSmokeSpiral(r.position, 0xC8DC4669, r.scale, 0, 1.5f * r.scale, 0.1);
  return nullptr;
}

CEffect* effect_660(const EffectRequest& r) {
  SpawnHitStreaksToward(r.position, 0xC85A5AE6, 0.1f, 0.7f * r.scale, 1.0, 0.1);
  SpawnIceShardBurst(r.position, r.scale, 0);
  SpawnIceShardBurst(r.position, r.scale, 0.1);
  return nullptr;
}

CEffect* effect_661(const EffectRequest& r) {
  SpawnHitStreaksToward(r.position, 0xC8FFD700, 0.1f, 0.7f * r.scale, 1.0, 0.1);
  SpawnThunderBolts(r.position, r.scale, 0.1, 0.1);
  return nullptr;
}

// The long-lived emitters, handed back unregistered: the holder registers
// them, moves, scales and fades them and deletes them.
CEffect* held_emitter(const EffectRequest& r) {
  switch (r.id) {
    case 695: return CreateTwinkle(r.position, r.scale);
    case 696: return new efEffect::CCircleTrap(r.position, r.scale);
    case 697: return CreateMagicBarrier(r.position, r.scale);
    default: return new efEffect::CEncount(r.position, r.scale);
  }
}

}  // namespace

namespace {

CEffect* effect_699(const EffectRequest& r) {
  SpawnStrikeBurst(r.position, r.scale, 0);
  PlayCaseSound("ef105");
  return nullptr;
}

}  // namespace

void RegisterSkillNumbers651To700() {
  static constexpr EffectCaseRow kCases[] = {
      {657, effect_657},
      {659, effect_659},
      {660, effect_660},
      {661, effect_661},
      {675, 679, SkillPointCure},
      {680, 682, SkillHealing},
      {695, 698, held_emitter},
      {700, SkillSakura},
      {699, effect_699},
  };
  SetEffectCases(kCases);
}
