#include "effect/magic/shared_glows.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/ease.h"
#include "effect/effect.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

double rise_until(double t, double end) { return static_cast<float>(t < end ? std::sqrt(t / end) : 1.0); }

// The glow's start: the colour without its alpha, which the alpha track
// brings in.
BillboardDesc glow_desc(const D3DXVECTOR3& from, float size, std::uint32_t color) {
  return BillboardDesc(0, from, size, size, WithAlpha(color, 0), nullptr);
}

void glow_tracks(CBillboard* b, const D3DXVECTOR3& to, std::uint32_t color, EaseFunc alpha_curve) {
  LerpPositionTo(b, to, EaseSqrt);
  LerpAlphaTo(b, static_cast<float>(color >> 24) / 255.0f, alpha_curve);
}

}  // namespace

double EaseSqrtRiseQuarter(double t) { return t < 0.25 ? static_cast<float>(std::sqrt(4 * t)) : 1.0; }
double EaseSqrtRiseFifth(double t) { return rise_until(t, 0.2); }
double EaseSqrtRiseTwoFifths(double t) { return rise_until(t, 0.4); }

double EaseAbsSinFive(double t) {
  constexpr float kTenPi = 31.415928f;
  return static_cast<float>(std::fabs(std::sin(t * kTenPi)));
}

CBillboard* SpawnFlickerGlow(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color,
                             double duration) {
  CBillboard* b = AddTexturedBillboard("ball_02", new CBillboard(duration, glow_desc(from, size, color), 5));
  if (!b) return nullptr;
  glow_tracks(b, to, color, EaseFlicker);
  return b;
}

CBBAfter* SpawnSparkleTrail(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color,
                            double duration) {
  auto* b = static_cast<CBBAfter*>(
      AddTexturedBillboard("cross_00", new CBBAfter(duration, glow_desc(from, size, color), 5)));
  if (!b) return nullptr;
  b->m_afterInterval = 0.1;
  b->m_afterDuration = duration;
  glow_tracks(b, to, color, EaseAbsSinFive);
  b->m_depthTest = 0;
  return b;
}
