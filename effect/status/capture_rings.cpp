/*
 * Draws flat rings, falling light and widening coloured bands around a position. The streams are
 * created in a single call and staggered by negative clocks, whereas the two effect classes emit
 * rings over time from their updates, using the elapsed time to decide how many are due. One class
 * stops at a set duration, the other once its colour table has been used up. Their rings have
 * lifetimes of their own and may outlast the effect that made them.
 */
#include "effect/status/capture_rings.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kRingTwoPi = static_cast<float>(2 * kEffectPi);

// The order matters: each floor circle shifts towards the colour of the next entry, and the last
// one wraps round to the first.
constexpr std::uint32_t kRainbow[efEffect::CResonance::kRings] = {0xC8C83232, 0xC8C86432, 0xC8969632, 0xC832C832,
                                                                  0xC86464C8, 0xC83232C8, 0xC8643296};

// A colour channel scaled and held to 0..1, as a byte.
std::uint32_t scaled_byte(std::uint32_t byte, float k) {
  // The clamp keeps the result within one byte, so it cannot spill into other channels when it is
  // packed as alpha. A byte of 200 with k = 0.625 gives 125.
  return static_cast<std::uint32_t>(std::lround(std::clamp(byte / 255.0f * k, 0.0f, 1.0f) * 255));
}

}  // namespace

std::uint32_t CaptureColor(int variant) {
  static constexpr std::uint32_t kColors[8] = {0x64787878, 0x6EFA5032, 0x823C3CFA, 0x6432C832,
                                               0x64789632, 0x785032A0, 0x6EC88232, 0x6E64A0DC};
  // The range check keeps the index inside the table; 0 and unknown numbers share the first entry.
  return kColors[(variant >= 1 && variant <= 7) ? variant : 0];
}

// Each of the sixty steps makes one drop and one streak that share a wait. The last pair waits
// 0.59 beyond the delay and lives 0.7, so the whole wave is over 1.29 after the delay.
void SpawnHokakuStreams(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay) {
  const float s = size;
  // Pieces start at 60 percent of the colour's alpha: 0x64, which is 100, becomes 60. The drops
  // then rise to the full colour, while the streaks keep the weaker one.
  const std::uint32_t start_color = WithAlpha(color, static_cast<std::uint32_t>(std::floor(0.6 * (color >> 24))));
  for (int i = 0; i < 60; ++i) {
    const double wait = 0.01 * i + delay;
    const float theta = kRingTwoPi * SpawnFraction();
    const float rho = SpawnFraction() * s;
    const D3DXVECTOR3 floor = position + D3DXVECTOR3(std::cos(theta) * rho, 0, std::sin(theta) * rho);
    const float high = (0.5f * SpawnFraction() + 2) * s * 4;
    const float w = (0.2f * SpawnFraction() + 0.2f) * s;
    if (CBillboard* drop = AddTexturedBillboard(
            "ball_02",
            new CBillboard(0.7, BillboardDesc(0, floor + D3DXVECTOR3(0, high, 0), w, 2 * w, start_color, nullptr), 5))) {
      LerpPositionTo(drop, floor, EaseSqrt);
      LerpSizeTo(drop, 3 * w, 6 * w, EaseLinear);
      LerpColorTo(drop, color, EaseLinear);
      FadeAlpha(drop, 0.1f, 0.9f);
      drop->m_time = -wait;
    }
    const float w2 = (0.2f * SpawnFraction() + 0.2f) * s;
    const float k = 0.1f * SpawnFraction() + 0.9f;
    const float phi = kRingTwoPi * SpawnFraction();
    const D3DXVECTOR3 round(std::cos(phi), 0, std::sin(phi));
    const D3DXVECTOR3 target = position + round * k * s;
    const D3DXVECTOR3 q = position + round * 1.25f * k * s + D3DXVECTOR3(0, (0.9f * SpawnFraction() + 1.8f) * s, 0);
    // This places the start at four times the offset from target to q, on the same line. With s =
    // 1, k = 1, phi = 0 and a lift of 1.8, relative to position the target is (1, 0, 0), q is
    // (1.25, 1.8, 0) and the start is (2, 7.2, 0), so the streak slants inwards as it falls.
    const D3DXVECTOR3 start = q + 3 * (q - target);
    // The axis must follow the line of travel, so that the streak's long side points along its
    // path.
    D3DXVECTOR3 axis = start - target;
    D3DXVec3Normalize(&axis, &axis);
    auto* streak = static_cast<CPrimitive*>(AddTexturedBillboard(
        "ball_03", new CPrimitive(BillboardDesc(0, start, 0.1f * w2, 2 * w2, start_color, nullptr), 5, 1, axis, 0, 0.7)));
    if (!streak) continue;
    streak->m_faceCamera = 1;
    LerpPositionTo(streak, target, EaseSqrt);
    FadeAlpha(streak, 0.2f, 0.8f);
    streak->m_time = -wait;
  }
}

namespace efEffect {

CHokaku::CHokaku(const D3DXVECTOR3& position, std::uint32_t color, float spin, double duration, float size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_duration(duration),
      m_position(position),
      m_size(size),
      m_color(color),
      m_spin(spin) {
  RegisterEffect(this, 1);
}

bool CHokaku::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 0.1);
  for (std::uint64_t i = 0; i < n; ++i) {
    // The angle comes from the effect's clock, so rings emitted in the same update share it. With
    // a spin of 2 a ring made at 0.3 starts at 0.6 and turns on to 1.0 during its 0.5 second life;
    // a negative spin turns the other way.
    const float turn = static_cast<float>(m_time) * m_spin;
    auto* ring = static_cast<CPrimitive*>(AddTexturedBillboard(
        "s_ring0", new CPrimitive(BillboardDesc(turn, m_position + D3DXVECTOR3(0, 0.3f, 0), m_size, m_size, m_color,
                                                nullptr),
                                  5, 0, D3DXVECTOR3(0, 1, 0), 0, 0.5)));
    if (!ring) continue;
    LerpRotationTo(ring, turn + 0.2f * m_spin, EaseLinear);
    FadeAlpha(ring, 0.1f, 0.7f);
  }
  return m_time < m_duration;
}

CResonance::CResonance(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0), m_position(position), m_scale(scale) {
  RegisterEffect(this, 5);
}

// The ring index persists between updates and alone decides the end. It advances even when a
// circle or band could not be made, so a failed piece cannot keep the effect alive.
bool CResonance::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 0.09);
  // After a long frame several rings may be due at once; the second condition stops that catch-up
  // from reading past the colour table.
  for (std::uint64_t i = 0; i < n && m_ringIndex < kRings; ++i) {
    const std::uint32_t c = kRainbow[m_ringIndex];
    const std::uint32_t next = kRainbow[(m_ringIndex + 1) % kRings];
    const float r = 2 * m_scale;
    auto* circle = static_cast<CPrimitive*>(AddTexturedBillboard(
        "circle_18", new CPrimitive(BillboardDesc(0, m_position, 0.2f * r * 1.6f, 0.2f * r * 1.6f, c, nullptr), 5, 0,
                                    D3DXVECTOR3(0, 1, 0), 0, 0.4)));
    if (circle) {
      // The circle grows to five times its first size: at a scale of 1, from 0.64 to 3.2.
      LerpSizeTo(circle, r * 1.6f, r * 1.6f, EaseLinear);
      LerpColorTo(circle, WithAlpha(next, scaled_byte(next >> 24, 0.625f)), EaseLinear);
      FadeAlpha(circle, 0.0f, 0.7f);
    }
    const float rotation = kRingTwoPi * SpawnFraction();
    const std::uint32_t band = WithAlpha(c, scaled_byte(c >> 24, 0.625f));
    // The band starts at 0.2 r wide and 0.3 scale high, so it spreads fivefold while sinking to a
    // third of its height.
    const PieceTrack widen{kModelTrackScale, LerpVec3, EaseLinear, {r, 0.1f * m_scale, r}};
    const PieceTrack turn{kModelTrackRotation, LerpFloat, EaseLinear, {rotation + static_cast<float>(kEffectPi / 20)}};
    const PieceTrack fade{kModelTrackAlpha, FadeInOut, EaseSquare, {0.2f}, {0.6f}};
    const PieceRecipe recipe{"effect01", 5, 0.4, {widen, turn, fade}};
    const ModelDesc desc =
        MakeModelDesc(m_position, D3DXVECTOR3(0.2f * r, 0.3f * m_scale, 0.2f * r), rotation, band, band, {0, 0, 4, 1});
    CEffectModel* model =
        BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(24, 1.3f, 1.0f); });
    // With culling left on, one side of the band's wall would vanish, though both the near and the
    // far wall can be in view.
    if (model) model->m_cull = 0;
    ++m_ringIndex;
  }
  return m_ringIndex < kRings;
}

}  // namespace efEffect
