#include "effect/kit/rising_smoke.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/ease.h"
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
