/*
 * Plants a row of crystal pairs step by step. Update works out how many steps fall due, places
 * each one's crystals, glows, streaks and flashes further along the direction, and counts it in
 * m_count, which sets both the place and the starting age of the crystals.
 */
#include "effect/skills/ice_needle_row.h"

#include <algorithm>

#include "base/float_cast.h"
#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/ice_crystal.h"
#include "effect/kit/rise_curves.h"

namespace efEffect {

CIceNeedle2::CIceNeedle2(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, std::uint32_t total,
                         float size)
    : CEffect(5, 1, 1, 0.0, 0), m_position(position), m_direction(direction), m_size(size), m_total(total) {
  RegisterEffect(this, 1);
  for (const char* name : {"ice_00", "cross_00", "wind_00"}) HoldEffectTexture(m_resources, name);
}

bool CIceNeedle2::Update(double dt) {
  const double t = m_time;
  const float f = m_size;
  std::int64_t k = 0;
  for (std::int64_t m = m_count < m_total ? TruncatedTicks(t, dt, m_interval) : 0; m > 0 && m_count < m_total;
       --m, ++k) {
    const std::uint32_t c = m_count;
    // Steps lie 1.5 sizes apart: with size 2 and a unit direction, step 3 stands 9 units out,
    // lifted by 0.3.
    const D3DXVECTOR3 foot = m_position + 1.5f * f * static_cast<float>(c) * m_direction + D3DXVECTOR3(0, 0.3f, 0);
    for (int j = 0; j < 2; ++j) {
      IceCrystalRecipe recipe;
      recipe.position = foot;
      recipe.duration = m_life;
      recipe.width = f;
      recipe.height = 3 * f;
      recipe.has_axis = true;
      recipe.finish = ostrel::saturate_to_uint32(2.0 * f);
      recipe.growth = EaseSqrtRiseQuarter;
      recipe.needle = true;
      // The age since the step was due, not since this update: at t = 0.12, step 2, due at 0.10,
      // starts 0.02 s old.
      recipe.time = t - m_interval * c;
      SpawnIceCrystal(recipe);
    }
    SpawnIceGlow(foot, 1.4f * f, 0xA0643296, m_life);
    SpawnIceGlow(foot, 1.4f * f, 0xA06464C8, m_life);
    for (int pass = 0; pass < 2; ++pass) {
      const float g = (0.8f + 0.4f * SpawnFraction()) * 2.8f * f;
      SpawnWindStreak(foot, 0x64FFFFFF, m_life, 0.4f * g, g, 2);
      SpawnWindStreak(foot, 0x64FFFFFF, m_life, 0.2f * g, 0.7f * g, 2);
      // k counts the steps within this update, so the flashes of steps made together still start
      // 0.08 s apart.
      if (CPrimitive* flash = SpawnTexturedPrimitiveSqrt("circle_04", foot, 0.4, 1.2f * g, 0x3CFFFFFF, nullptr))
        flash->m_time = -0.08 * static_cast<double>(k);
    }
    PlaySoundEffect("ef051", 100, 0);
    ++m_count;
  }
  if (t >= m_life) {
    PlaySoundEffect("ef095", 100, 0);
    PlaySoundEffect("ef376", 100, 0);
  }
  // The last step is due at (total - 1) * 0.05 and then gets a full life: 10 steps give 0.45 + 0.5
  // = 0.95 s.
  return t < (m_total - 1) * m_interval + m_life;
}

}  // namespace efEffect
