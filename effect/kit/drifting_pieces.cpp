/*
 * Makes single drifting billboards: smoke puffs, wind streaks and whirls, glows and sparkles. Each
 * spawner creates its piece through AddTexturedBillboard, then attaches tracks for size, position,
 * rotation or alpha and keeps no state of its own. The three smoke puffs share start_puff and
 * differ in the values they pass and in the motion they add; the two travelling glows share
 * glow_desc and glow_tracks. A spawner that returns a pointer gives null when the billboard was
 * refused, so callers have to check before changing the piece.
 */
#include "effect/kit/drifting_pieces.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/ease.h"
#include "effect/effect.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kDriftTwoPi = static_cast<float>(2 * kEffectPi);

// What the three smoke puffs differ in.
struct puff_kind_t {
  const char* texture;
  int layer;
  float spread;     // the spread factor's range: spread x u
  float pull_base;  // the up-pull's base: (pull_base + 0.5 u) x size
};

struct puff_t {
  CBillboard* billboard;
  D3DXVECTOR3 spread;  // the sideways velocity over the life
  D3DXVECTOR3 drag;    // its pull back, with the up-pull in y
};

// Steps shared by the puffs: the billboard, the spread, the drag and the
// up-pull, drawn in that order; a refused billboard draws nothing more.
puff_t start_puff(const puff_kind_t& kind, const D3DXVECTOR3& position, float size, std::uint32_t color,
                  double duration) {
  const float w = size * (0.4f + 0.2f * SpawnFraction());
  const BillboardDesc desc(0, position, w, w, color, nullptr);
  CBillboard* b = AddTexturedBillboard(kind.texture, new CBillboard(duration, desc, kind.layer));
  if (!b) return {nullptr, {}, {}};
  const float theta = kDriftTwoPi * TurnFraction();
  const float m = kind.spread * SpawnFraction();
  const D3DXVECTOR3 h(m * size * std::cos(theta), 0, m * size * std::sin(theta));
  const float g = -1.3f - 0.3f * SpawnFraction();
  const float pull = (kind.pull_base + 0.5f * SpawnFraction()) * size;
  // The puff starts 0.4 to 0.6 sizes wide and grows to 2.4 times that, so it ends 0.96 to 1.44
  // sizes wide.
  LerpSizeTo(b, 2.4f * w, 2.4f * w, EaseLinear);
  FadeAlpha(b, 0.2f, 0.6f);
  // g is between -1.3 and -1.6, so the drag points against the puff's own spread and is stronger
  // than it.
  return {b, h, D3DXVECTOR3(g * h.x, pull, g * h.z)};
}

// The glow's start: the colour without its alpha, which the alpha track
// brings in.
BillboardDesc glow_desc(const D3DXVECTOR3& from, float size, std::uint32_t color) {
  return BillboardDesc(0, from, size, size, WithAlpha(color, 0), nullptr);
}

void glow_tracks(CBillboard* b, const D3DXVECTOR3& to, std::uint32_t color, EaseFunc alpha_curve) {
  LerpPositionTo(b, to, EaseSqrt);
  // The track takes alpha as a fraction, so the top byte is divided by 255: 0x80 becomes about
  // 0.5.
  LerpAlphaTo(b, static_cast<float>(color >> 24) / 255.0f, alpha_curve);
}

}  // namespace

CBillboard* SpawnSmokeDrift(const D3DXVECTOR3& position, float size, std::uint32_t color, const D3DXVECTOR3* drift,
                            double duration) {
  puff_t puff = start_puff({"smoke", 5, 5.0f, 1.5f}, position, size, color, duration);
  if (!puff.billboard) return nullptr;
  // Added after the drag was worked out, so the drag acts against the random spread and leaves the
  // caller's drift out. A null drift means none.
  if (drift) puff.spread += *drift;
  ThrowOverLife(puff.billboard, puff.spread, puff.drag, duration);
  return puff.billboard;
}

CBillboard* SpawnBreathPuff(const D3DXVECTOR3& position, float size, std::uint32_t color, int layer,
                            double duration) {
  // Spreads at most 2 sizes where the other two puffs reach 5, which keeps the breath narrow.
  const puff_t puff = start_puff({"smoke", layer, 2.0f, 1.5f}, position, size, color, duration);
  if (!puff.billboard) return nullptr;
  ThrowOverLife(puff.billboard, puff.spread, puff.drag, duration);
  return puff.billboard;
}

CBillboard* SpawnFlameSmoke(const D3DXVECTOR3& position, float size, float rise, std::uint32_t color,
                            double duration) {
  const puff_t puff = start_puff({"smoke_00", 5, 5.0f, 2.0f}, position, size, color, duration);
  if (!puff.billboard) return nullptr;
  const float a1 = kDriftTwoPi * TurnFraction();
  const float a2 = kDriftTwoPi * TurnFraction();
  const D3DXVECTOR3 d = DirectionFromAngles(a1, a2);
  // The random direction adds to the sideways travel only; its y is dropped and the climb comes
  // from rise, which is not scaled by size. As the drag was fixed in start_puff, it does not
  // counter this extra travel.
  const D3DXVECTOR3 travel(d.x * size + puff.spread.x, 0.8f * rise, d.z * size + puff.spread.z);
  ThrowOverLife(puff.billboard, travel, puff.drag, duration);
  return puff.billboard;
}

CPrimitive* SpawnWindStreak(const D3DXVECTOR3& position, std::uint32_t color, double duration, float start_size,
                            float end_size, int layer) {
  const float rotation = kDriftTwoPi * SpawnFraction();
  const BillboardDesc desc(rotation, position, start_size, start_size, color, nullptr);
  // The cast keeps null as null, so the check below still catches a refused piece.
  auto* p = static_cast<CPrimitive*>(AddTexturedBillboard(
      "wind_00", new CPrimitive(desc, layer, 1, D3DXVECTOR3(0, 1, 0), 0, duration)));
  if (!p) return nullptr;
  const float rate = 0.5f + 0.5f * SpawnFraction();
  // The lowest random bit picks the sense of the spin, so both are equally likely, at a rate of
  // 0.5 to 1.
  const bool turns_left = (ostrel::Xorshift::xor128_next() & 1u) != 0;
  SpinAt(p, turns_left ? rate : -rate, EaseLinear);
  LerpSizeTo(p, end_size, end_size, EaseSqrt);
  FadeAlpha(p, 0.2f, 0.6f);
  return p;
}

CBillboard* SpawnFlickerGlow(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color,
                             double duration) {
  CBillboard* b = AddTexturedBillboard("ball_02", new CBillboard(duration, glow_desc(from, size, color), 5));
  if (!b) return nullptr;
  // Size stays constant here; the piece shows through its movement and the flickering alpha alone.
  glow_tracks(b, to, color, EaseFlicker);
  return b;
}

CBBAfter* SpawnSparkleTrail(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color,
                            double duration) {
  auto* b = static_cast<CBBAfter*>(
      AddTexturedBillboard("cross_00", new CBBAfter(duration, glow_desc(from, size, color), 5)));
  if (!b) return nullptr;
  b->m_afterInterval = 0.1;
  // The after-images are given the same duration as the sparkle itself, so the trail can outlast
  // the piece that left it.
  b->m_afterDuration = duration;
  glow_tracks(b, to, color, EaseAbsSinFive);
  b->m_depthTest = 0;
  return b;
}

void SpawnCrossSparkle(const D3DXVECTOR3& position, std::uint32_t color, double duration, float size,
                       float rotation, double delay) {
  struct piece_t {
    const char* texture;
    float start, end, rotation;
    std::uint32_t color;
  };
  // The cross grows from nothing to full size while a fainter disc behind it swells from 0.3 to
  // 0.4 of that size. The disc has a third of the alpha, in whole numbers: 192 becomes 64.
  const piece_t pieces[2] = {
      {"cross_01", 0, size, rotation, color},
      {"circle_01", 0.3f * size, 0.4f * size, 0, WithAlpha(color, (color >> 24) / 3)},
  };
  for (const piece_t& piece : pieces) {
    const BillboardDesc desc(piece.rotation, position, piece.start, piece.start, piece.color, nullptr);
    CBillboard* b = AddTexturedBillboard(piece.texture, new CBillboard(duration, desc, 5));
    // A refused piece is skipped and the other one still appears.
    if (!b) continue;
    LerpSizeTo(b, piece.end, piece.end, EaseSinHalf);
    FadeAlpha(b, 0.1f, 0.6f);
    b->m_depthTest = 0;
    // Both pieces get the same negative clock, so cross and disc start together after the delay.
    b->m_time = -delay;
  }
}

// Rises from 0 to 1 and back ten times as t runs from 0 to 1: it peaks at 0.05, is back near 0 at
// 0.1 and ends near 0. Used on alpha, it makes a sparkle blink ten times and finish dark.
double EaseAbsSinFive(double t) {
  constexpr float kTenPi = 31.415928f;
  return static_cast<float>(std::fabs(std::sin(t * kTenPi)));
}

CBillboard* SpawnWindWhirl(const D3DXVECTOR3& position, float start_size, float end_size, std::uint32_t color,
                           int layer, double duration) {
  const float rotation = kDriftTwoPi * SpawnFraction();
  const BillboardDesc desc(rotation, position, start_size, start_size, color, nullptr);
  CBillboard* b = AddTexturedBillboard("wind_03", new CBillboard(duration, desc, layer));
  if (!b) return nullptr;
  // Growing and shrinking whirls use different curves. Equal sizes take the second one, which
  // makes no difference as there is nothing to change.
  LerpSizeTo(b, end_size, end_size, end_size > start_size ? EaseSqrt : EaseSquare);
  // The target is the start angle plus one full turn per second of life, so whirls of different
  // durations turn equally fast: 0.5 s gives half a turn.
  LerpRotationTo(b, rotation + kDriftTwoPi * static_cast<float>(duration), EaseLinear);
  FadeAlpha(b, 0.3f, 0.7f);
  b->m_depthTest = 0;
  return b;
}
