/*
 * Spawns sprite bursts, rising streaks and a whirl that combines three bursts with wind rings.
 * Each function creates its pieces in one call and keeps no hold on them: tracks set at spawn
 * move, turn and fade them, and a clock started below zero holds a piece back until its moment. A
 * refused piece is skipped and the rest go on.
 */
#include "effect/status/kyper.h"

#include <cmath>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/status_particles.h"
#include "effect/status/held_pieces.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kKyperTwoPi = static_cast<float>(2 * kEffectPi);

}  // namespace

void SpawnKyperBurst(double life, double delay, const D3DXVECTOR3& position, float size, float radius, float height) {
  const D3DXVECTOR3& p = position;
  for (int k = 0; k < 30; ++k) {
    const double duration = (0.8 + 0.4 * RandomUnit()) * life;
    const float g = (0.8f + 0.4f * SpawnFraction()) * size;
    const float psi = kKyperTwoPi * SpawnFraction();
    // A cell of the sheet's second row.
    const float c = static_cast<float>(ostrel::random_range(ostrel::random_range_full) % 4);
    // Left, top, right and bottom as fractions of the sheet: c = 2 gives 0.5 to 0.75 across.
    const float rect[4] = {0.25f * c, 0.25f, 0.25f * c + 0.25f, 0.5f};
    const float phi = kKyperTwoPi * SpawnFraction();
    const D3DXVECTOR3 e(std::cos(phi), 0, std::sin(phi));
    // Drawing into named values fixes the order of the random calls, which the operands of a
    // single expression would leave open.
    const float u4 = SpawnFraction();
    const float u5 = SpawnFraction();
    const D3DXVECTOR3 start = p + e * ((0.9f + 0.2f * u4) * radius / 2) + D3DXVECTOR3(0, (1.4f + 0.2f * u5) * height, 0);
    CBillboard* b =
        AddTexturedBillboard("kyper0", new CBillboard(duration, BillboardDesc(psi, start, g, g, 0xFFFFFFFF, rect), 2));
    if (!b) continue;
    // With fractions of 0.5 the sprite starts at half the radius and 1.5 heights up, bends towards
    // a point at the full radius level with the position, and ends at 1.5 radii and half a height
    // up.
    const D3DXVECTOR3 control = p + e * ((0.8f + 0.4f * SpawnFraction()) * radius);
    const float u7 = SpawnFraction();
    const float u8 = SpawnFraction();
    const D3DXVECTOR3 end = p + e * ((1.3f + 0.4f * u7) * radius) + D3DXVECTOR3(0, (0.4f + 0.2f * u8) * height, 0);
    SetPieceTrack(b, kTrackPosition, TrackBezier, EaseLinear, {control.x, control.y, control.z}, {end.x, end.y, end.z});
    // Turns by up to 60 degrees either way from the starting angle.
    LerpRotationTo(b, psi + (2 * SpawnFraction() - 1) * static_cast<float>(kEffectPi) / 3, EaseLinear);
    FadeAlpha(b, 0.2f, 0.8f);
    b->m_time = -(delay + 0.6 * (1 - RandomUnit()));
  }
}

void SpawnRisingStreaks(double delay, const D3DXVECTOR3& position, float size, float radius) {
  for (int k = 0; k < 30; ++k) {
    const float w = (0.7f + 0.7f * SpawnFraction()) * size;
    const float r = (0.9f + 0.1f * SpawnFraction()) * radius;
    const float phi = kKyperTwoPi * SpawnFraction();
    const D3DXVECTOR3 e(std::cos(phi), 0, std::sin(phi));
    const D3DXVECTOR3 start = position + r * e;
    auto* streak = static_cast<CPrimitive*>(AddTexturedBillboard(
        "ball_03", new CPrimitive(BillboardDesc(0, start, 0.3f * w, 4 * w, 0x7864FA14, nullptr), 5, 1,
                                  D3DXVECTOR3(0, 1, 0), 0, 0.5)));
    if (!streak) continue;
    const D3DXVECTOR3 end = position + 1.25f * r * e + D3DXVECTOR3(0, (3.2f + 0.8f * SpawnFraction()) * radius, 0);
    LerpPositionTo(streak, end, EaseLinear);
    FadeAlpha(streak, 0.2f, 0.8f);
    // The streak is aligned with its own path, so the end point must be known first. It moves
    // outward by a quarter of r while rising 3.2 to 4 radii, which keeps it nearly upright.
    D3DXVECTOR3 axis = end - start;
    D3DXVec3Normalize(&axis, &axis);
    AlignStreak(streak, axis);
    streak->m_time = -(delay + 0.6 * (1 - RandomUnit()));
  }
}

void SpawnKyperWhirl(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  for (int i = 0; i < 3; ++i) {
    const float e = s + 0.1f * static_cast<float>(i);
    SpawnKyperBurst(0.6, 0.3 * i, position + D3DXVECTOR3(0, 0.4f * s * static_cast<float>(i), 0), 0.6f, 1.3f * e, e);
  }
  const float column = 1.1f * s + 3.3f;
  for (int c = 0; c < 20; ++c) {
    // f sets both height and delay, so the rings appear from the bottom up: at scale 1 the column
    // is 4.4 high, and the pair at c = 10 sits at 2.2 and starts at 0.5 s and 0.8 s.
    const float f = static_cast<float>(c) / 20;
    const float e = (0.6f + 0.3f * SpawnFraction()) * s;
    for (int j = 0; j < 2; ++j) {
      const float psi = kKyperTwoPi * SpawnFraction();
      auto* ring = AddTexturedBillboard(
          "wind_00", new CPrimitive(BillboardDesc(psi, position + D3DXVECTOR3(0, f * column, 0), e, e, 0x3CFFFFFF, nullptr),
                                    5, 1, D3DXVECTOR3(0, 1, 0), 0, 0.5));
      if (!ring) continue;
      LerpSizeTo(ring, 4 * e, 4 * e, EaseSqrt);
      const float rate = 0.5f + 0.5f * SpawnFraction();
      // The low random bit picks the direction of spin.
      SpinAt(ring, (ostrel::Xorshift::xor128_next() & 1) ? rate : -rate, EaseLinear);
      FadeAlpha(ring, 0.2f, 0.6f);
      ring->m_time = -(f + 0.3 * j);
    }
  }
  SpawnWindColumn(position, s, column, 0.2);
  for (const char* name : {"ef073", "ef810", "ef098", "ef703"}) PlaySoundEffect(name, 100, 0.2);
}
