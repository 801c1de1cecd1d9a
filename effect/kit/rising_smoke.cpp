/*
 * Makes smoke puffs from the "smoke_00" texture with their whole motion set at the spawn, so
 * nothing here runs again for them. The random draws fix sizes, angles and speeds once, and the
 * tracks then move, grow and fade the puff over its life. The size argument scales the paths as
 * well as the puff, so larger smoke also travels farther.
 */
#include "effect/kit/rising_smoke.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/ease.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

CBillboard* SpawnRisingSmoke(const D3DXVECTOR3& position, std::uint32_t color, double duration, float size,
                             double start_elapsed, float spread, int layer, bool depth_test) {
  constexpr float kTwoPi = static_cast<float>(2 * kEffectPi);
  const float s = (0.4f + 0.2f * SpawnFraction()) * size;
  const float rotation = kTwoPi * SpawnFraction();
  const BillboardDesc desc(rotation, position, s, s, color, nullptr);
  CBillboard* b = AddTexturedBillboard("smoke_00", new CBillboard(duration, desc, layer));
  if (!b) return nullptr;
  b->m_depthTest = depth_test ? 1 : 0;
  b->m_time = start_elapsed;
  const float theta = kTwoPi * SpawnFraction();
  const float r = SpawnFraction() * spread;
  const D3DXVECTOR3 o(r * size * std::cos(theta), size, r * size * std::sin(theta));
  // The sideways pull is 1.3 to 1.6 times the drift, against it. With the life taken as 1, the
  // puff turns back at 1/1.3 to 1/1.6, about 0.77 to 0.63, and ends at 0.35 to 0.2 of the drift.
  const float k = -1.3f - 0.3f * SpawnFraction();
  const float rise = (5 + 3 * SpawnFraction()) * size;
  ThrowOverLife(b, o, D3DXVECTOR3(k * o.x, rise, k * o.z), duration);
  LerpSizeTo(b, 2.4f * s, 2.4f * s, EaseLinear);
  FadeAlpha(b, 0.2f, 0.6f);
  return b;
}

CBillboard* SpawnRisingSmokeNoDepth(const D3DXVECTOR3& position, std::uint32_t color, double duration, float size,
                                    double start_elapsed, float spread, int layer) {
  return SpawnRisingSmoke(position, color, duration, size, start_elapsed, spread, layer, false);
}

bool SpawnSmokeWisp(const D3DXVECTOR3& position, std::uint32_t color, float size, const D3DXVECTOR3* drift,
                    double start_elapsed, double rate) {
  constexpr float kWispTurn = static_cast<float>(2 * kEffectPi);
  const float a0 = kWispTurn * SpawnFraction();
  for (int i = 0; i < 3; ++i) {
    const float s = (0.4f + 0.2f * SpawnFraction()) * size;
    const float q = kWispTurn * SpawnFraction();
    // A rate of 2 turns lives of 0.8 to 1.2 s into 0.4 to 0.6 s.
    const double life = (0.8 + 0.4 * RandomUnit()) / rate;
    const BillboardDesc desc(q, position, s, s, color, nullptr);
    CBillboard* b = AddTexturedBillboard("smoke_00", new CBillboard(life, desc, 2));
    const float t = a0 + i * kWispTurn / 3;
    const float w = 1.5f + SpawnFraction();
    const float lift = 3 * SpawnFraction() * size;
    const float turn = SpawnFraction();
    // Tested after the draws, so a refused puff uses up as many random numbers as a made one.
    if (!b) continue;
    b->m_depthTest = 0;
    D3DXVECTOR3 v(w * size * std::cos(t), 0, w * size * std::sin(t));
    if (drift) v += *drift;
    ThrowBallistic(b, v, D3DXVECTOR3(0, lift, 0), EaseLinear);
    LerpSizeTo(b, 2.4f * s, 2.4f * s, EaseLinear);
    LerpRotationTo(b, q + (turn * static_cast<float>(kEffectPi) / 2 - static_cast<float>(kEffectPi) / 4), EaseLinear);
    FadeAlpha(b, 0.2f, 0.7f);
    b->m_time = start_elapsed;
  }
  return true;
}
