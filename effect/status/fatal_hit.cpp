/*
 * Draws a heavy hit: SpawnFatalHit puts out the flashes, stars and streaks at once and creates
 * CFatalHit, which adds the crossed slashes over its next updates. Sizes follow 0.8 of the given
 * scale.
 */
#include "effect/status/fatal_hit.h"

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace efEffect {

CFatalHit::CFatalHit(const D3DXVECTOR3& position, float length, std::uint32_t color, float angle, float thickness)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_position(position),
      m_length(length),
      m_color(color),
      m_angle(angle),
      m_thickness(thickness) {}

bool CFatalHit::Update(double dt) {
  for (std::uint64_t n = EmissionCount(m_time, dt, 0.04); n > 0; --n) {
    for (int k = 0; k < 2; ++k) {
      // The strokes lie at 45 and 135 degrees plus m_angle. Each starts with no width and a height
      // of length / 20 times the thickness, and stretches to the full length while thinning to
      // nothing: length 6 and thickness 1 start 0.3 high.
      const float rotation = static_cast<float>(k * kEffectPi / 2 + kEffectPi / 4) + m_angle;
      const BillboardDesc desc(rotation, m_position, 0, m_length / 20 * m_thickness, m_color, nullptr);
      CBillboard* stroke = AddTexturedBillboard("ball_03", new CBillboard(0.2, desc, 5));
      if (!stroke) continue;
      LerpSizeTo(stroke, m_length, 0, EaseLinear);
      FadeAlpha(stroke, 0.1f, 0.7f);
      stroke->m_depthTest = 0;
    }
    // Counts crosses, not strokes, and moves on even if a stroke could not be made.
    if (++m_emitted >= 3) return false;
  }
  return true;
}

}  // namespace efEffect

void SpawnFatalHit(const D3DXVECTOR3& position, std::uint32_t color, float scale, std::uint32_t streak_color) {
  const float s = 0.8f * scale;
  for (int i = 0; i < 2; ++i) {
    const double delay = 0.05 * i;
    if (CBillboard* glow = SpawnTexturedBillboardSqrt("ball_03", position, 0.4, 2 * s, 0x78F0F0F0, 6))
      glow->m_time = -delay;
    if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", position, 0.4, 2 * s, HalveAlpha(color), 5))
      ring->m_time = -delay;
  }
  SpawnHitStars(position, AlphaFifths(color, 4), 2 * s);
  SpawnHitStreaksToward(position, streak_color, 0.1f, 1.5f * s, 1.0, 0);
  new efEffect::CFatalHit(position, 7.5f * s, AlphaFifths(color, 3), -0.1f, 1);
  PlaySoundEffect("sb021", 100, 0);
  PlaySoundEffect("sb023", 100, 0);
}
