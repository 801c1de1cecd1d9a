/*
 * Builds hit flashes by layering short-lived billboards and finishing with CRazezSkill1, a small
 * effect that stamps three thin lines one after another. The spawn functions launch their layers
 * in one call and stagger some of them with negative clocks. The small and large bursts choose the
 * size and line length, the large one adding layers and sounds, and pass on to
 * SpawnFlashLineBurst, which draws the shared part in one of two colour schemes.
 */
#include "effect/magic/flash_lines.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/thrust_hit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kLineTwoPi = static_cast<float>(2 * kEffectPi);

}  // namespace

namespace efEffect {

// Register kind 1 goes to the base, so callers create the effect with a bare new and keep no
// pointer.
CRazezSkill1::CRazezSkill1(const D3DXVECTOR3& position, float length, std::uint32_t color, float rotation)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_position(position),
      m_length(length),
      m_color(color),
      m_rotation(rotation) {}

bool CRazezSkill1::Update(double dt) {
  for (std::uint64_t n = EmissionCount(m_time, dt, 0.04); n > 0; --n) {
    const BillboardDesc desc(m_rotation, m_position, 0, 3, m_color, nullptr);
    if (CBillboard* line = AddTexturedBillboard("ball_03", new CBillboard(0.2, desc, 5))) {
      // The line starts 0 wide and 3 high, then stretches to full length while thinning to nothing
      // over its 0.2 s.
      LerpSizeTo(line, m_length, 0, EaseLinear);
      FadeAlpha(line, 0.1f, 0.7f);
      line->m_depthTest = 0;
    }
    // A refused line still counts.
    if (++m_lines >= 3) return false;
  }
  return true;
}

}  // namespace efEffect

void SpawnFlashLineHit(const D3DXVECTOR3& position) {
  SpawnStandardHit(position, 6, 0);
  SpawnHitRing(position, 0xC85A5AE6, 6, 2, 1.0f, 0);
  for (int i = 0; i < 2; ++i) {
    CBillboard* flash =
        AddTexturedBillboard("hit1", new CBillboard(0.2, BillboardDesc(0, position, 0, 0, 0xA06464C8, nullptr), 5));
    if (!flash) continue;
    LerpSizeTo(flash, 12, 12, EaseSqrt);
    FadeAlpha(flash, 0, 0.7f);
    flash->m_depthTest = 0;
    // A clock of -0.05 s makes the second flash follow the first like an echo.
    flash->m_time = -0.05 * i;
  }
  SpawnGlowBurst(position, 0xC8C86432, 6, 0);
  new efEffect::CRazezSkill1(position, 70, 0x786464C8, -0.1f);
}

void SpawnFlashLineBurst(const D3DXVECTOR3& position, bool yellow, float size, float length, float rotation) {
  const float s = size;
  SpawnGlowBurst(position, yellow ? 0xC8969632 : 0xC8C86432, s, 0);
  if (yellow) {
    // One spark fountain takes the place of the other branch's rings, streaks and flare; the balls
    // and lines below serve both.
    SpawnSparkFountain(position, true, 0.5f * s, kNoSlashAngle, kNoSlashAngle, 3.0f, s, true, 4, 0);
  } else {
    for (int i = 0; i < 3; ++i)
      if (CBillboard* circle = SpawnTexturedBillboardSqrt("circle_30", position, 0.3, 1.5f * s, 0x64C86496, 5))
        circle->m_time = -0.05 * i;
    SpawnHitStreaksAlong(position, 0xC8C85032, s, 16, 1.0f, 1.0, 0);
    SpawnHitFlare(position, 0x78DC4669, s, 0, 0xC8DC4669, 2.0f, false, 0);
    SpawnBallStreaks(position, 0x8CC86496, 0.3f, 1.1f * s, 6, 0.6, 0);
    SpawnHitStreaksAlong(position, 0xF0C83232, 1.2f * s, 12, 0.5f, 0.8, 0);
    SpawnHitRing(position, 0xC8C86432, s, 2, 1.0f, 0);
  }
  const std::uint32_t ball_color = yellow ? 0xC8969632 : 0xC8C85032;
  for (int i = 0; i < 32; ++i) {
    const float b = kLineTwoPi * TurnFraction();
    const float a = kLineTwoPi * TurnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(a, b);
    // The square root keeps the balls from bunching at the centre. With s = 6 and a fraction of
    // 0.25, r is 2.4 and the ball drifts from 1.2 to 2.16 along d.
    const float r = std::sqrt(SpawnFraction()) * s * 0.8f;
    const float j = 0.15f + 1.0500001f * SpawnFraction();
    CBillboard* ball = AddTexturedBillboard(
        "ball_02", new CBillboard(0.4, BillboardDesc(0, position + 0.5f * r * d, j / 2, j / 2, ball_color, nullptr), 5));
    if (!ball) continue;
    LerpPositionTo(ball, position + 0.9f * r * d, EaseLinear);
    LerpSizeTo(ball, j, j, EaseSqrt);
    FadeAlpha(ball, 0.1f, 0.7f);
    // Random delays of up to 0.2 s break up the burst; with a 0.4 s life the last balls are gone
    // by about 0.6 s.
    ball->m_time = RandomBetween(0, -0.2);
    ball->m_depthTest = 0;
  }
  new efEffect::CRazezSkill1(position, length, yellow ? 0x78969632 : 0x78C85032, rotation);
}

void SpawnFlashLineBurstSmall(const D3DXVECTOR3& position, bool yellow, float scale) {
  // A scale of 0 selects the default size of 6. The line length stays 40 whatever the scale.
  SpawnFlashLineBurst(position, yellow, scale == 0 ? 6.0f : scale, 40, -0.1f);
}

void SpawnFlashLineBurstLarge(const D3DXVECTOR3& position, bool yellow, float scale) {
  // A scale of 0 selects 12, twice the small burst's default, and the line length below is fixed
  // at 80.
  const float s = scale == 0 ? 12.0f : scale;
  SpawnTintedThrustSparks(position, 0, s);
  for (int i = 0; i < 2; ++i)
    if (CBillboard* circle =
            SpawnTexturedBillboardSqrt("circle_11", position, 0.4, 2 * s, yellow ? 0x64969632 : 0x64C85032, 5))
      circle->m_time = -0.05 * i;
  SpawnTexturedBillboardSqrt("circle_04", position, 0.4, 4 * s, 0x64FFFFFF, 5);
  PlaySoundEffect("ef061", 100, 0);
  PlaySoundEffect("sb006", 100, 0);
  SpawnFlashLineBurst(position, yellow, s, 80, -0.1f);
}
