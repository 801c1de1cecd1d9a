/*
 * Emits the pieces of a trap marker a little at a time for as long as the marker is updated. CTrap
 * holds the position, size, colour and level, and its Update passes them with the clock and the
 * step to EmitTrapParticles, which keeps no state and gets the number of pieces due from
 * EmissionCount. The setters only change fields, so a change shows in the pieces emitted after it.
 */
#include "effect/status/trap_marker.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kTrapTwoPi = static_cast<float>(2 * kEffectPi);

// A flat piece at the marker, faded in over 0.1 and out from 0.7.
CPrimitive* flat_piece(const char* texture, int layer, double life, const D3DXVECTOR3& at, float size,
                       std::uint32_t color, float rotation = 0) {
  // AddTexturedBillboard returns the very pointer it was given, so the cast back to CPrimitive
  // holds. It returns null when the layer is out of range.
  auto* p = static_cast<CPrimitive*>(AddTexturedBillboard(
      texture, new CPrimitive(BillboardDesc(rotation, at, size, size, color, nullptr), layer, 0, D3DXVECTOR3(0, 1, 0), 0,
                              life)));
  if (p) FadeAlpha(p, 0.1f, 0.7f);
  return p;
}

// Rounds down: 255 at 0.7 is 178.5 and gives 178.
std::uint32_t alpha_part(int a, double k) { return static_cast<std::uint32_t>(std::floor(a * k)) & 0xFFu; }

}  // namespace

void EmitTrapParticles(int level, int layer, bool crosses, bool domes, double time, double step,
                       const D3DXVECTOR3& position, std::uint32_t color, float size) {
  const double t = time;
  // The colour's own alpha scaled by the level in whole numbers: level 128 with alpha 200 gives
  // 100. Both are at most 255, so the result still fits an alpha byte.
  const int a = level * static_cast<int>(color >> 24) / 255;
  const std::uint32_t rgb = color & 0xFFFFFFu;
  const float s = size;
  for (std::uint64_t i = EmissionCount(t, step, 0.2); i > 0; --i)
    flat_piece("circle_02", 2, 0.5, position, 1.2f * s, layer == 6 ? 0x3C000000u : 0x78000000u);
  // This count is used again below, so without domes one spark is tried for each ring. A ring
  // starts at angle t and turns 0.2 further, so a later ring starts where the turning has got to
  // instead of jumping back to a fixed angle.
  const std::uint64_t rings = EmissionCount(t, step, 0.1);
  for (std::uint64_t i = 0; i < rings; ++i)
    if (CPrimitive* ring = flat_piece("s_ring0", layer, 0.5, position, 0.9f * s,
                                      WithAlpha(rgb, alpha_part(a, domes ? 0.3 : 0.6)), static_cast<float>(t)))
      LerpRotationTo(ring, static_cast<float>(t + 0.2), EaseLinear);
  if (domes) {
    std::uint64_t ticks = EmissionCount(t, step, 0.5);
    // On the marker's first step the time equals the step, and one extra tick shows the domes at
    // once. The test for t above 0 keeps a zero step at time zero from counting as that first
    // step.
    if (t > 0 && t == step) ++ticks;
    const std::uint32_t dome_color = WithAlpha(rgb, alpha_part(a, 0.6));
    for (std::uint64_t i = 0; i < ticks; ++i)
      for (int k = 0; k < 2; ++k) {
        // The two domes of a tick differ only in how fast their texture rolls, 1 and 1.4.
        const float scroll = 1 + 0.4f * static_cast<float>(k);
        const PieceTrack roll{kModelTrackRect, VelocityFloat4, EaseLinear, {0.1f, scroll, 0.1f, scroll}};
        const PieceTrack fade{kModelTrackAlpha, FadeInOut, EaseLinear, {0.2f}, {0.7f}};
        const PieceRecipe recipe{"effect06", layer, 1.0, {roll, fade}};
        const ModelDesc desc =
            MakeModelDesc(position, D3DXVECTOR3(0.9f * s, 1.8f * s, 0.9f * s), 0, dome_color, dome_color, {0, 0, 1, 3});
        BuildModelPiece(recipe, desc, [](C3DModel& model) {
          return model.BuildSphere(16, 16, 0, 0.6f * static_cast<float>(kEffectPi));
        });
      }
  } else {
    // A pulse starts at size 0 and lives 1.6 s, well beyond the 0.6 between pulses, so they
    // overlap as they open.
    for (std::uint64_t i = EmissionCount(t, step, 0.6); i > 0; --i)
      if (CPrimitive* pulse = flat_piece("circle_04", layer, 1.6, position, 0, WithAlpha(rgb, alpha_part(a, 0.7)))) {
        LerpSizeTo(pulse, 1.4f * s, 1.4f * s, EaseSqrt);
      }
    for (std::uint64_t i = 0; i < rings; ++i) {
      const float theta = kTrapTwoPi * SpawnFraction();
      // The radius is the fraction itself, not its square root, so sparks lie denser towards the
      // centre.
      const float rho = SpawnFraction() * s;
      const D3DXVECTOR3 at = position + D3DXVECTOR3(std::cos(theta), 0, std::sin(theta)) * rho;
      const float w = (0.2f * SpawnFraction() + 0.2f) * s;
      CBillboard* spark = AddTexturedBillboard(
          layer == 6 ? "ball_03" : "ball_02",
          new CBillboard(1.4, BillboardDesc(0, at, w, 2 * w, WithAlpha(rgb, alpha_part(a, 0.6)), nullptr), layer));
      if (!spark) continue;
      FadeAlpha(spark, 0.1f, 0.7f);
      LerpPositionTo(spark, at + D3DXVECTOR3(0, (0.5f * SpawnFraction() + 2) * s, 0), EaseLinear);
    }
  }
  if (!crosses) return;
  for (std::uint64_t i = EmissionCount(t, step, 0.25); i > 0; --i) {
    const double life = (0.3 * SpawnFraction() + 0.5) * 2.2;
    const float half = (0.3f * SpawnFraction() + 0.3f) * s;
    const float phi = kTrapTwoPi * SpawnFraction();
    const float theta = kTrapTwoPi * SpawnFraction();
    const float rho = SpawnFraction() * s;
    const D3DXVECTOR3 at = position + D3DXVECTOR3(std::cos(theta), 0, std::sin(theta)) * rho;
    // The colour's alpha is 0, so a cross is seen only through the alpha track set below. Crosses
    // stay on layer 5 whatever the marker's layer.
    CBillboard* cross =
        AddTexturedBillboard("cross_00", new CBillboard(life, BillboardDesc(phi, at, half, half, 0x00505050, nullptr), 5));
    if (!cross) continue;
    LerpPositionTo(cross, at + D3DXVECTOR3(0, (0.5f * SpawnFraction() + 2) * s, 0), EaseLinear);
    // The end angle lies up to one turn either way of phi: a fraction of 0.5 gives no turning,
    // 0.75 half a turn forward.
    LerpRotationTo(cross, phi + 2 * kTrapTwoPi * SpawnFraction() - kTrapTwoPi, EaseLinear);
    const std::uint32_t g = ostrel::Xorshift::xor128_next();
    // The remainder is 0 to 126, so the peak is between 128 and 254 parts of 255 of a; with a =
    // 100 that is 50 to 99.
    const int peak = a * (128 + static_cast<int>(g % 127)) / 255;
    LerpAlphaTo(cross, static_cast<float>(peak) / 255.0f, EaseAbsSinFive);
  }
}

namespace efEffect {

CTrap::CTrap(const D3DXVECTOR3& position, std::uint32_t color, std::uint8_t crosses, std::uint8_t domes, float size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_size(size),
      m_color(color),
      m_crosses(crosses),
      m_domes(domes) {
  HoldEffectTexture(m_resources, "ball_03");
  // Only the colour bits are filled in and the alpha stays: 0x80000000 becomes 0x80FFFFFF. Layer 6
  // also selects the fainter shadow disc and the other spark texture in EmitTrapParticles.
  if ((m_color & 0xFFFFFFu) == 0) {
    m_color |= 0xFFFFFFu;
    m_billboardLayer = 6;
  }
}

void CTrap::SetPosition(const D3DXVECTOR3* position) {
  if (position) m_position = *position;
}

void CTrap::SetScale(float scale) { m_size = scale; }

void CTrap::SetColor(std::uint32_t argb) { m_color = argb; }

// The clamp keeps the scaled alpha within one byte; a larger value would be cut by the mask in
// alpha_part and come out wrong.
void CTrap::SetAlpha(int alpha) { m_level = std::clamp(alpha, 0, 255); }

bool CTrap::Update(double dt) {
  // Level 0 has to skip the whole call: the shadow disc has a fixed alpha and would otherwise
  // still be emitted.
  if (m_level != 0) {
    // While the update mask is off the step is passed as 0, though the marker itself stays alive.
    const double step = (m_updateMask & EffectUpdateMask) ? dt : 0;
    EmitTrapParticles(m_level, m_billboardLayer, m_crosses != 0, m_domes != 0, m_time, step, m_position, m_color,
                      m_size);
  }
  return true;
}

}  // namespace efEffect
