// The elemental numbers 651 to 700.
#include <cmath>
#include <cstdint>

#include "base/random.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/enchant.h"
#include "effect/kit/aura_particles.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/thunder_volt.h"
#include "effect/kit/black_hole.h"
#include "effect/magic/blizzard.h"
#include "effect/kit/glaciation.h"
#include "effect/magic/fire_rain.h"
#include "base/float_cast.h"
#include "effect/magic/cut_in.h"

namespace {

// Ten aura particles scattered at the scale's distance, coloured by variant.
CEffect* effect_685(const EffectRequest& r) {
  struct row_t {
    int variant;
    std::uint32_t color;
  };
  static constexpr row_t kRows[] = {{1, 0x3CC85032}, {2, 0x503232C8}, {3, 0x3232C832}, {4, 0x32969632},
                                    {5, 0x46643296}, {6, 0x3CC86432}, {7, 0x503232C8}, {12, 0x3C000000}};
  std::uint32_t color = 0x32FFFFFF;
  for (const row_t& row : kRows)
    if (row.variant == r.variant) color = row.color;
  const int layer = r.variant == 12 ? 2 : 5;
  for (int i = 0; i < 10; ++i) {
    const D3DXVECTOR3 at = r.position + RandomHorizontalDirection() * r.scale;
    SpawnAuraParticle(at, r.param1.f, color, 0, layer, 1.0);
  }
  return nullptr;
}

// Sixteen thunderbolts scattered over a disc, each a random moment late,
// laid from a fixed state of the shared engine so the pattern is the same
// every time; the engine goes on from where it was.
CEffect* effect_663(const EffectRequest& r) {
  const float s = r.scale;
  const double delay = RequestSeconds(r.param1.f);
  const ostrel::xorshift128_t saved = ostrel::game_random;
  ostrel::game_random = ostrel::xorshift128_t{123456789, 362436069, 521288629, 88675123};
  for (int i = 0; i < 16; ++i) {
    const float q = static_cast<float>(2 * kEffectPi) * SpawnFraction();
    const float radius = 5 * s * std::sqrt(SpawnFraction());
    const D3DXVECTOR3 at = r.position + D3DXVECTOR3(radius * std::cos(q), 0, radius * std::sin(q));
    auto* strike = new efEffect::CThunderVolt(at, false, delay, 0, 2 * s / 3);
    strike->m_time = -1.2 * RandomUnit();
    PlayCaseSound("ef933", -strike->m_time + delay);
    PlayCaseSound("ef931", -strike->m_time + delay);
  }
  ostrel::game_random = saved;
  PlayCaseSound("ef930", delay);
  return nullptr;
}

// Two enchantment streaks and six aura particles round the position;
// parameter 1 sizes them.
CEffect* effect_673(const EffectRequest& r) {
  const float size = RequestLength(r.param1.f);
  SpawnEnchantStreak(r.position, 0x64C86432, r.scale, size);
  SpawnEnchantStreak(r.position, 0x64969632, r.scale, size);
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(2 * kEffectPi) * SpawnFraction();
    const D3DXVECTOR3 at = r.position + r.scale * D3DXVECTOR3(std::cos(a), 0, std::sin(a));
    SpawnAuraParticle(at, 0.5f * size, i % 2 == 0 ? 0x5AC86432 : 0x3C969632, 0, 5, 1.0);
  }
  return nullptr;
}

CEffect* effect_653(const EffectRequest& r) {
  SpawnFallingIceCluster(r.position, r.scale, false);
  return nullptr;
}

CEffect* effect_654(const EffectRequest& r) {
  SpawnFallingIceCluster(r.position, r.scale, true);
  return nullptr;
}

// A rain of 24 falling clusters over a disc, then a glaciation once they
// have landed.
CEffect* effect_655(const EffectRequest& r) {
  const float s = r.scale;
  for (int i = 0; i < 24; ++i) {
    const D3DXVECTOR3 q = RandomHorizontalDirection();
    SpawnFallingIceCluster(r.position + q * 18 * s * std::sqrt(SpawnFraction()), 2 * s, false);
  }
  new efEffect::CGlaciation(r.position, 1.3, 1.0, 1.3f * s);
  return nullptr;
}

CEffect* effect_672(const EffectRequest& r) {
  SpawnIceBall(r.position, r.scale);
  return nullptr;
}

CEffect* effect_674(const EffectRequest& r) {
  SpawnGlowRing(r.position, r.variant, r.scale);
  return nullptr;
}

// Two free blizzards without discs.
CEffect* effect_683(const EffectRequest& r) {
  for (int i = 0; i < 2; ++i) {
    const float k = (1 + 0.3f * static_cast<float>(i)) * r.scale;
    new efEffect::CBlizzard(r.position, 8 * r.scale, 12 * k, true, true, 3.0, 0);
  }
  return nullptr;
}

// The fire rain at the request's position, leaning by param1 radians.
CEffect* effect_652(const EffectRequest& r) {
  new efEffect::CSpecialFire(r.position, r.param1.f);
  return nullptr;
}

CEffect* effect_670(const EffectRequest& r) {
  SpawnExplosionCluster(r.position, r.scale);
  return nullptr;
}

// Picture param1 with the letter a at the request's scale, mirrored for a
// negative angle, in update group 2.
CEffect* effect_656(const EffectRequest& r) {
  EffectSpawnGroup2 = 1;
  const float scale[2] = {r.scale, r.scale};
  new efEffect::CCutIn(ostrel::saturate_to_int32(r.param1.f), 0, 1.0f, D3DXVECTOR3(0, 0, 0), scale,
                       ostrel::saturate_to_int32(r.direction.x) < 0, false);
  EffectSpawnGroup2 = 0;
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers651To700() {
  static constexpr EffectCaseRow kCases[] = {
      {652, effect_652},
      {653, effect_653},
      {654, effect_654},
      {655, effect_655},
      {656, effect_656},
      {663, effect_663},
      {664, SpawnAtScale<SpawnFrostVortex>},
      {667, SpawnAtScale<SpawnBlizzardPair>},
      {668, SpawnAtScale<SpawnBlizzardQuad>},
      {670, effect_670},
      {672, effect_672},
      {673, effect_673},
      {674, effect_674},
      {683, effect_683},
      {684, SpawnAtScale<SpawnBlizzardQuadSilent>},
      {685, effect_685},
  };
  SetEffectCases(kCases);
}
