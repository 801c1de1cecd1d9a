/*
 * Spawns support-magic light: a lasting emitter that adds streaks while it is updated, and two
 * one-shot pictures with sound. The emitter's update turns elapsed time into a number of streaks,
 * and each streak then picks its own random path, fade and alignment. Streaks whose colour has no
 * RGB draw from one file-wide cycle index, so several emitters running together share a single
 * sequence of colours.
 */
#include "effect/kit/enchant.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/vertex_mgr.h"

namespace {

// The top byte of each entry is zero, so OR-ing one into a colour leaves that colour's alpha
// alone. The length must match the modulus in NextEnchantColor.
constexpr std::uint32_t kEnchantCycle[7] = {0xC83232, 0xC86432, 0x969632, 0x32C832, 0x5FBEFF, 0x3232C8, 0x643296};
int g_enchant_cycle = 0;

}  // namespace

namespace efEffect {

// The group flag is read once here, so changing it later does not regroup an existing enchantment.
CEffectEnchant::CEffectEnchant(const D3DXVECTOR3& position, std::uint32_t color, float size)
    : CEffect(5, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0), m_position(position), m_size(size), m_color(color) {}

void CEffectEnchant::SetPosition(const D3DXVECTOR3* position) {
  CopyEffectPosition(m_position, position);
}

bool CEffectEnchant::Update(double dt) {
  for (std::uint64_t n = EmissionCount(m_time, dt, 0.05); n > 0; --n)
    SpawnEnchantStreak(m_position, m_color, m_size, m_size);
  return true;
}

}  // namespace efEffect

std::uint32_t NextEnchantColor() {
  const std::uint32_t rgb = kEnchantCycle[g_enchant_cycle];
  g_enchant_cycle = (g_enchant_cycle + 1) % 7;
  return rgb;
}

void ResetEnchantColorCycle() { g_enchant_cycle = 0; }

// With the position at the origin, a reach of 10 and every random fraction 0.5, r is 6.5 and the
// angle is pi: the streak starts at (-6.5, 2.5, 0), aims through q at (-8.125, 12.5, 0) and ends
// at (-9.425, 20.5, 0).
void SpawnEnchantStreak(const D3DXVECTOR3& position, std::uint32_t color, float reach, float size) {
  const float length = (0.4f + 0.4f * SpawnFraction()) * size;
  const float d = 0.5f + 0.3f * SpawnFraction();
  const float a = static_cast<float>(2 * kEffectPi) * SpawnFraction();
  const float r = d * reach;
  const D3DXVECTOR3 start(position.x + r * std::cos(a), position.y + 0.5f * SpawnFraction() * reach,
                          position.z + r * std::sin(a));
  // Only an RGB of zero advances the shared cycle. The alpha survives: 0x80000000 can become
  // 0x80C83232.
  if ((color & 0xFFFFFFu) == 0) color |= NextEnchantColor();
  const BillboardDesc desc(0, start, 0.8f * length, 2 * length, color, nullptr);
  auto* streak = static_cast<CPrimitive*>(
      AddTexturedBillboard("ball_02", new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, 0.4)));
  if (!streak) return;
  streak->m_depthTest = 0;
  const D3DXVECTOR3 q(position.x + 1.25f * r * std::cos(a), position.y + (1 + 0.5f * SpawnFraction()) * reach,
                      position.z + 1.25f * r * std::sin(a));
  const D3DXVECTOR3 end = q + 0.8f * (q - start);
  LerpPositionTo(streak, end, EaseLinear);
  FadeAlpha(streak, 0.3f, 0.7f);
  D3DXVECTOR3 along = end - start;
  D3DXVec3Normalize(&along, &along);
  AlignStreak(streak, along);
}

// The branches meet without a jump: the root reaches 1 at 0.15, and the fall starts from 1 at 0.6,
// passing 0.5 at 0.8.
double EaseRiseHoldFall(double t) {
  if (t < 0.15) return std::sqrt(t / 0.15);
  if (t < 0.6) return 1;
  return 1 - (t - 0.6) / 0.4;
}

void SpawnCrossFlash(const D3DXVECTOR3& position, std::uint32_t color, float size) {
  struct flash_t {
    const char* texture;
    double duration;
    float base, rotation;
    std::uint32_t color;
    float to_w, to_h;
    float fade_in;
    double delay;
  };
  const float s = size;
  const float quarter = static_cast<float>(kEffectPi / 4);
  const std::uint32_t alpha = color >> 24;
  // The base is the size a piece starts from and shrinks back to, so the glow moves between 0.2
  // and 0.3 of the size. The ring starts 0.05 s late but lasts 0.9 s, ending before the others.
  const flash_t flashes[5] = {
      {"cross_01", 1.0, 0, quarter, color, 1.2f * s, 1.2f * s, 0.1f, 0},
      {"shine_00", 1.0, 0, quarter, color, 0.3f * s, s, 0.1f, 0},
      {"shine_00", 1.0, 0, -quarter, color, 0.3f * s, s, 0.1f, 0},
      {"circle_01", 1.0, 0.2f * s, 0, WithAlpha(color, alpha / 3), 0.3f * s, 0.3f * s, 0.1f, 0},
      {"ring00", 0.9, 0.8f * s, 0, WithAlpha(0xFFFFFF, alpha / 2), 0.9f * s, 0.9f * s, 0.3f, 0.05},
  };
  for (const flash_t& f : flashes) {
    PieceTrack swell{kTrackSize, LerpVec2, EaseRiseHoldFall, {f.to_w, f.to_h}};
    PieceRecipe recipe{f.texture, 5, f.duration, {swell}, true, f.fade_in, 0.6f};
    recipe.depth_test = false;
    recipe.delay = f.delay;
    BuildBillboardPiece(recipe, BillboardDesc(f.rotation, position, f.base, f.base, f.color, nullptr));
  }
  PlaySoundEffect("ef906", 100, 0);
}

void SpawnConcentrateRings(const D3DXVECTOR3& position, int variant) {
  static constexpr std::uint32_t kColors[7] = {0xC8FFFFFF, 0x64C85050, 0x646464C8, 0x5064FA14,
                                               0x64969632, 0x78643296, 0x64C86432};
  const std::uint32_t c = variant >= 1 && variant <= 6 ? kColors[variant] : kColors[0];
  // A negative clock holds a pair back: the last starts at -0.12 and, living 0.4 s, is gone after
  // 0.52 s.
  for (int i = 0; i < 3; ++i)
    for (float size : {26.6f, 13.3f})
      if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_04", position, 0.4, size, c, 5))
        ring->m_time = -0.06 * i;
  for (std::uint32_t color : {0x78FFFFFFu, 0x78FFFFFFu, c})
    new efEffect::CConcentrate(position, color, 5, 0.15, 0.005, 63, 0.2f);
  PlaySoundEffect("ef906", 88, 0);
  PlaySoundEffect("ef802", 100, 0);
}
