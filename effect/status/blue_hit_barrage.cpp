/*
 * Lays out a whole barrage in one call: every flash, mote cloud and streak is created at once and
 * carries its own delay as a negative clock. Nothing here keeps state or has to be updated
 * afterwards.
 */
#include "effect/status/blue_hit_barrage.h"

#include <cmath>
#include <utility>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/vertex_mgr.h"

void SpawnBlueHitBurst(const D3DXVECTOR3& position, float size, double delay) {
  const float s = size;
  for (int i = 0; i < 2; ++i) {
    // With a delay of 0.3 the two flash pairs start at 0.30 and 0.38 s.
    const double late = delay + 0.08 * i;
    if (CBillboard* b = SpawnTexturedBillboardSqrt("circle_04", position, 0.4, 3.8f * s, 0x5087CDEB, 5))
      b->m_time = -late;
    if (CBillboard* b = SpawnTexturedBillboardSqrt("circle_04", position, 0.4, 5.2f * s, 0x50FFFFFF, 5))
      b->m_time = -late;
  }
  for (const auto& [color, radius] : {std::pair{0x783232C8u, 7 * s}, std::pair{0x78FFFFFFu, 9 * s}}) {
    auto* motes = new efEffect::CConcentrate(position, color, 5, 0.15, 0.005, radius, 0.2f);
    motes->m_time = -delay;
  }
  for (int i = 0; i < 16; ++i) {
    // Separate statements fix the order of the draws, which C++ would leave open inside one
    // expression.
    const float r1 = SpawnFraction();
    const float r2 = SpawnFraction();
    const float r3 = SpawnFraction();
    const float r4 = SpawnFraction();
    const float reach = (1.5f + 0.6f * r1) * s;
    const float theta = static_cast<float>(2 * kEffectPi) * r2;
    const float length = (0.8f + 0.4f * r3) * reach;
    // Negative, so the streak flies against its axis. At size 1 and draws from 0 to 1 it covers
    // 1.8 to 3.78.
    const float travel = (-1.2f - 0.6f * r4) * reach;
    const D3DXVECTOR3 axis(std::sin(theta), std::cos(theta), 0);
    const BillboardDesc desc(theta, position, 0.21f * 0.7f * length, 0, 0xF03232C8, nullptr);
    auto* streak = static_cast<CPrimitive*>(AddTexturedBillboard("hit2", new CPrimitive(desc, 5, 1, axis, 0, 0.28)));
    if (!streak) continue;
    streak->m_faceCamera = 1;
    streak->m_depthTest = 0;
    LerpSizeTo(streak, 0.07f * 0.7f * length, length, EaseLinear);
    LerpPositionTo(streak, position + travel * axis, EaseLinear);
    FadeAlpha(streak, 0, 0.7f);
    // Up to 0.04 s of jitter keeps the sixteen streaks from starting together.
    streak->m_time = -(delay + 0.04 * RandomUnit());
  }
}

void SpawnBlueHitBarrage(const D3DXVECTOR3& position, bool extra_sound, float size) {
  for (int i = 0; i < 8; ++i) SpawnBlueHitBurst(position, size, 0.1 * i);
  PlaySoundEffect("ef026", 95, 0);
  if (extra_sound) PlaySoundEffect("ef300", 100, 0);
}
