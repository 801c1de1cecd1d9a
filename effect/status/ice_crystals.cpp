/*
 * Spawns ice crystals together with their wind streaks, glows, sparkles and sounds. The shard is
 * an effect that waits on its own clock, spawns its pieces in one step and then lives out its
 * duration. The cluster and the tower are plain functions that spawn everything at once; they
 * stagger pieces by starting their clocks below zero, so a delay of 0.3 means a start time of
 * -0.3. The tower calls the cluster once for each tier.
 */
#include "effect/status/ice_crystals.h"

#include <cmath>

#include "base/float_cast.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/ice_crystal.h"

namespace {

constexpr float kCrystalPi = static_cast<float>(kEffectPi);

void crystal_sound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

// A crystal of edge e growing to length `length` along the axis.
void ice_crystal_at(const D3DXVECTOR3& at, const D3DXVECTOR3& axis, float edge, float length, double life,
             std::uint32_t shatter, double delay) {
  IceCrystalRecipe recipe;
  recipe.position = at;
  recipe.duration = life;
  recipe.width = edge;
  recipe.height = length;
  recipe.has_axis = true;
  recipe.axis = axis;
  recipe.finish = shatter;
  recipe.has_start_scale = true;
  // Starting as a cube whose side equals the final width leaves only the length to grow.
  recipe.start_scale = D3DXVECTOR3(edge, edge, edge);
  recipe.time = -delay;
  SpawnIceCrystal(recipe);
}

// Two wind streaks of one life, 0.4 k to k and 0.2 k to 0.7 k, `delay` late.
void wind_twice(const D3DXVECTOR3& at, std::uint32_t color, float strength, bool unit_life, double delay) {
  // The flag only chooses which random source gives the life. With a fraction of 0.5, k equals the
  // strength.
  const double life = 0.7 + 0.2 * (unit_life ? RandomUnit() : SpawnFraction());
  const float k = (0.8f + 0.4f * SpawnFraction()) * strength;
  if (CBillboard* b = SpawnWindStreak(at, color, life, 0.4f * k, k, 2)) b->m_time = -delay;
  if (CBillboard* b = SpawnWindStreak(at, color, life, 0.2f * k, 0.7f * k, 2)) b->m_time = -delay;
}

}  // namespace

namespace efEffect {

CCrushIce::CCrushIce(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float size, bool last,
                     double duration)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_duration(duration),
      m_position(position),
      m_direction(direction),
      m_size(size),
      m_last(last) {
  for (const char* name : {"ice_00", "cross_00", "wind_00"}) HoldEffectTexture(m_resources, name);
  RegisterEffect(this, 1);
}

bool CCrushIce::Update(double dt) {
  const double t = m_time;
  const float s = m_size;
  const D3DXVECTOR3& p = m_position;
  if (Crossed(t, dt, 0.01)) {
    crystal_sound("ef376");
    crystal_sound("ef051");
  }
  // The counter makes this a one-time spawn, although emissions keep falling due in later steps.
  if (m_spawned == 0 && EmissionCount(t, dt, 0.01) > 0) {
    ++m_spawned;
    // Taking the time already run off the duration makes the crystal and glows end with the
    // effect, however far the first step overshoots 0.01.
    const double rest = m_duration - t;
    ice_crystal_at(p, m_direction, s, 3 * s, rest, ostrel::saturate_to_uint32(std::floor(5.0 * s)), 0);
    for (int i = 0; i < 2; ++i) wind_twice(p, 0x78FFFFFF, 3.5f * s, true, 0);
    for (int i = 0; i < 2; ++i) {
      SpawnIceGlow(p, 0.6f * s, 0x406464C8, rest);
      for (std::uint32_t color : {0xA0643296u, 0xA03232C8u})
        SpawnIceGlow(p + 3 * s * SpawnFraction() * m_direction, 0.4f * s, color, rest);
      const D3DXVECTOR3 at = p + 3 * s * SpawnFraction() * m_direction;
      const double life = 1.5 + 0.7 * RandomUnit();
      SpawnCrossSparkle(at, 0xFF6464C8, life, SpawnFraction() * s, kCrystalPi / 4, 0);
    }
  }
  if (m_spawned > 0 && t >= m_duration) {
    if (m_last) {
      crystal_sound("ef095");
      crystal_sound("ef376");
      // Size picks how heavy the break sounds: a shard of 0.6 adds ef806, one of 0.8 adds ef803 as
      // well.
      if (s >= 0.6f) crystal_sound("ef806");
      if (s >= 0.8f) crystal_sound("ef803");
    }
    return false;
  }
  return true;
}

}  // namespace efEffect

double SpawnIceCrystalCluster(const D3DXVECTOR3& centre, float size, float wind, float turn, float lean,
                              float spread, double delay) {
  const float d = spread;
  const D3DXVECTOR3 offsets[9] = {{0, 0, 0},          {0, 0, d},          {0, 0, -d},
                                  {d, 0, 0},          {-d, 0, 0},         {d / 2, 0, -d / 2},
                                  {-d / 2, 0, d / 2}, {-d / 2, 0, -d / 2}, {d / 2, 0, d / 2}};
  const float s = size;
  const float h = 24 * s;
  D3DXMATRIX spin;
  D3DXMatrixRotationY(&spin, turn);
  for (int i = 0; i < 9; ++i) {
    const D3DXVECTOR3 at = centre + offsets[i];
    // Lives run from 0.8 for the centre crystal down to 0.72 for the ninth, so the centre breaks
    // last, on the closing sounds.
    const double life = 0.8 - 0.01 * i;
    const float edge = (0.9f + 0.2f * SpawnFraction()) * 4 * s;
    // Lean 1 and spread 4 give the crystal at (4, 0, 0) the axis (4, 14, 0), about 16 degrees off
    // vertical; the centre one stays upright.
    D3DXVECTOR3 axis = D3DXVECTOR3(0, 14, 0) + lean * offsets[i];
    D3DXVec3Normalize(&axis, &axis);
    // Only the axis is turned; the crystal's position keeps the unturned pattern.
    if (turn != 0) D3DXVec3TransformNormal(&axis, &axis, &spin);
    ice_crystal_at(at, axis, edge, h, life, ostrel::saturate_to_uint32(std::floor(17.0 * s)), delay);
    if (wind > 0)
      for (int pass = 0; pass < 2; ++pass) wind_twice(at, 0xC8FFFFFF, 7 * wind, true, delay);
    SpawnIceGlow(at, 1.2f * edge, 0x406464C8, life, delay);
    for (std::uint32_t color : {0xA0643296u, 0xA03232C8u})
      SpawnIceGlow(at + D3DXVECTOR3(0, SpawnFraction() * h, 0), 0.8f * edge, color, life, delay);
    const D3DXVECTOR3 sparkle_at = at + D3DXVECTOR3(0, SpawnFraction() * h, 0);
    const double sparkle_life = 1.5 + 0.7 * RandomUnit();
    SpawnCrossSparkle(sparkle_at, 0xFF6464C8, sparkle_life, (4 + 4 * SpawnFraction()) * s, kCrystalPi / 4, delay);
  }
  crystal_sound("ef376", delay);
  crystal_sound("ef051", delay);
  crystal_sound("ef095", delay + 0.8);
  crystal_sound("ef376", delay + 0.8);
  return 0.8;
}

// Tiers start 0.1 s apart and shatter 0.8 s after their own start, so with no delay the bottom
// goes at 0.8 and the top at 1.2. The bottom cluster is half as large again and leans further out.
// The step of 4 units between tiers does not grow with the scale.
void SpawnIceCrystalTower(const D3DXVECTOR3& base, float scale, double delay) {
  const float h = scale / 2;
  for (int j = 0; j < 5; ++j) {
    const D3DXVECTOR3 at = base + D3DXVECTOR3(0, 4 * static_cast<float>(j), 0);
    const double late = delay + 0.1 * j;
    const double shatter =
        SpawnIceCrystalCluster(at, j == 0 ? 1.5f * h : h, 0, kCrystalPi / 4, j == 0 ? 2.5f : 1.0f, 4, late);
    for (int pass = 0; pass < 2; ++pass) wind_twice(at, 0xC8FFFFFF, 23.8f * h, false, late + 0.1 * pass);
    if (j == 0) {
      crystal_sound("ef806", delay + shatter);
      crystal_sound("ef803", delay + shatter);
    }
  }
}
