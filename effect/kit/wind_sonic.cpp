/*
 * Plays a wind burst in steps driven by m_time and m_stage. Whirls gather until the charge time, a
 * single hit burst moves the stage from 0 to 1, and each ring wave then raises it until 3 ends the
 * effect. Shade scales most of the colours by the effect's alpha. The strong form also spins out
 * streaks between the waves.
 */
#include "effect/kit/wind_sonic.h"

#include <algorithm>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSonicPi = static_cast<float>(kEffectPi);

void wind_sound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

}  // namespace

namespace efEffect {

CWindSonic::CWindSonic(const D3DXVECTOR3& position, float size, bool strong, float alpha, double start_time)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_position(position),
      m_size(size),
      m_alpha(static_cast<int>(std::clamp(alpha, 0.0f, 1.0f) * 255)),
      m_streaks(strong ? 1 : 0),
      m_extraSound(strong ? 1 : 0) {
  RegisterEffect(this, 1);
  // The sounds are queued at once with the start delay added, while the clock begins at
  // -start_time, so sight and sound are shifted by the same amount.
  for (double at : {0.01, 0.21, 0.41}) wind_sound("ef075b", start_time + at);
  m_time = -start_time;
}

// An alpha of 0.5 is stored as 127, so k = 200 gives 127 * 200 / 255 = 99 as the alpha byte. The
// rgb is merged with an or, so its top byte must be zero.
std::uint32_t CWindSonic::Shade(std::uint32_t k, std::uint32_t rgb) const {
  return (static_cast<std::uint32_t>(m_alpha) * k / 255) << 24 | rgb;
}

bool CWindSonic::Update(double dt) {
  const double t = m_time;
  const float s = m_size;
  const D3DXVECTOR3& p = m_position;
  // At the default charge time this is a whirl every 0.015 s. The cap bounds the total, as the
  // loop also runs after the charge has ended.
  for (std::int64_t n = TruncatedTicks(t, dt, m_chargeTime / 20); n > 0 && m_whirls < 24; --n) {
    SpawnWindWhirl(p, 1.5f * s, 0, Shade(200, 0x6464C8), 5, m_chargeTime);
    ++m_whirls;
  }
  if (t < m_chargeTime) return true;
  if (m_stage == 0) {
    m_stage = 1;
    SpawnHitBurst(p, 0xC832C832, 2 * s, 0);
    SpawnBallStreaks(p, 0x7864F064, 2.2f * s, 0.15f, 8, 0.6, 0);
    SpawnTexturedBillboardSqrt("circle_11", p, 0.4, 2.4f * s, 0x6464F064, 5);
    // The second circle starts at an age of -0.05, so it follows the first by 0.05 s.
    if (CBillboard* late = SpawnTexturedBillboardSqrt("circle_11", p, 0.4, 2.4f * s, 0x6464F064, 5))
      late->m_time = -0.05;
  }
  for (std::int64_t n = TruncatedTicks(t, dt, 0.2); n > 0 && m_stage < 3; --n) {
    SpawnRingWaveNoDepth(p, Shade(120, 0x64C832), 3 * s, Shade(150, 0x6464C8), 1.0f, 0.6);
    SpawnTexturedBillboard("circle_11", p, 0.7, 1.8f * s, Shade(150, 0x6464C8), 5);
    wind_sound("ef810");
    wind_sound("ef061");
    if (m_extraSound) wind_sound("ef044");
    // The wave that brings the stage to 3 ends the effect at once, so that update lays no streaks.
    if (++m_stage == 3) return false;
  }
  if (m_streaks) {
    for (std::int64_t n = TruncatedTicks(t, dt, 0.03); n > 0; --n) {
      for (int i = 0; i < 2; ++i) {
        const BillboardDesc desc(0, p, 0, 0, Shade(200, 0x6464C8), nullptr);
        auto* streak = static_cast<CPrimitive*>(
            AddTexturedBillboard("wind_00", new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, 0.5)));
        if (!streak) continue;
        // The two streaks of a tick grow to 2 and 4 times the size, each with its own random
        // facing.
        const float extent = static_cast<float>(2 * i + 2) * s;
        LerpSizeTo(streak, extent, extent, EaseLinear);
        LerpRotationTo(streak, 2 * kSonicPi, EaseLinear);
        FadeAlpha(streak, 0.1f, 0.8f);
        const float a = 2 * kSonicPi * SpawnFraction();
        const float b = 2 * kSonicPi * SpawnFraction();
        streak->m_facing = DirectionFromAngles(a, b);
        streak->m_axisMode = 1;
      }
    }
  }
  return true;
}

}  // namespace efEffect
