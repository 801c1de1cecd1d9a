/*
 * Builds a two-stroke hit from short-lived pieces. The constructor registers the object and starts
 * the opening glows; Update watches the clock and calls Strike, which picks a facing, lays two
 * quads on it and adds the flashes and sparks. The counter m_strikesMade tells the first stroke
 * from the second and also ends the object. The pieces carry their own durations, so they can
 * outlast it.
 */
#include "effect/skills/critical_hit.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kDegree = static_cast<float>(kEffectPi / 180);

// The slash's facing: the x axis rolled about z, then turned by the effect
// camera's heading about the vertical and by its pitch plus the tilt about
// its right axis.
D3DXVECTOR3 strike_facing(float roll, float tilt) {
  // D3DX applies the left operand first in both products, so the roll comes before the heading and
  // the heading before the pitch. Swapping heading and pitch would give another direction, since
  // the pitch axis is the camera's own right vector.
  const EffectCamera& camera = GetEffectCamera();
  D3DXMATRIX rolled;
  D3DXMatrixRotationZ(&rolled, roll);
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXQUATERNION heading, pitch, q;
  D3DXQuaternionRotationAxis(&heading, &up, camera.yaw);
  D3DXQuaternionRotationAxis(&pitch, &camera.right, camera.pitch + tilt);
  D3DXQuaternionMultiply(&q, &heading, &pitch);
  D3DXMATRIX turn, m;
  D3DXMatrixRotationQuaternion(&turn, &q);
  D3DXMatrixMultiply(&m, &rolled, &turn);
  const D3DXVECTOR3 x(1, 0, 0);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &x, &m);
  return out;
}

void strike_quad(const char* texture, const D3DXVECTOR3& position, const D3DXVECTOR3& facing, std::uint32_t color,
                 const float* rect, float size) {
  // The quad is described with size 0, and this track opens it to a square of `size`.
  PieceTrack grow{kTrackSize, LerpVec2, EaseSqrtSqrt, {size, size}};
  PieceRecipe recipe{texture, 5, 0.5, {grow}, true, 0, 0.7f};
  recipe.depth_test = false;
  BuildPrimitivePiece(recipe, BillboardDesc(0, position, 0, 0, color, rect), 1, facing);
}

}  // namespace

namespace efEffect {

CCriticalHit::CCriticalHit(const D3DXVECTOR3& position, float scale, std::uint32_t slash_color,
                           std::uint32_t flash_color)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_position(position),
      m_scale(scale),
      m_slashColor(slash_color),
      m_flashColor(flash_color) {
  HoldEffectTexture(m_resources, "recite_0");
  RegisterEffect(this, 1);
  new CConcentrate(position, 0x786464C8, 5, 0.15, 0.005, 40 * scale, 0.2f);
}

void CCriticalHit::SpawnFlash() {
  struct flash_t {
    int layer;
    std::uint32_t color;
    float rect[4];
    double duration;
    float size;
  };
  const float s = m_scale;
  // The rectangles are left, top, right, bottom in fractions of the texture: the first and third
  // flash use its lower right quarter, the second its lower left.
  const flash_t flashes[3] = {{5, m_flashColor, {0.5f, 0.5f, 1, 1}, 0.4, 7.5f * s},
                              {5, m_flashColor, {0, 0.5f, 0.5f, 1}, 0.28, 12 * s},
                              {6, 0x3CFFFFFF, {0.5f, 0.5f, 1, 1}, 0.4, 12 * s}};
  for (const flash_t& f : flashes) {
    PieceTrack grow{kTrackSize, LerpVec2, EaseSqrt, {f.size, f.size}};
    PieceRecipe recipe{"recite_0", f.layer, f.duration, {grow}, true, 0, 0.7f};
    recipe.depth_test = false;
    BuildBillboardPiece(recipe, BillboardDesc(0, m_position, 0, 0, f.color, f.rect));
  }
}

void CCriticalHit::Strike() {
  const bool first = m_strikesMade == 0;
  // A random fraction of 0.5 leaves the tilt at -25 degrees for the first stroke and -15 for the
  // second; a fraction of 0 gives -30 and -20.
  const float tilt = ((first ? -25.0f : -15.0f) + (2 * SpawnFraction() - 1) * 5) * kDegree;
  float roll = (2 * SpawnFraction() - 1) * 15 * kDegree;
  // Only the first stroke leans a further 45 degrees, to a random side, which sets its line apart
  // from the second's.
  if (first) roll += ((ostrel::Xorshift::xor128_next() & 1u) != 0 ? 45 : -45) * kDegree;
  const D3DXVECTOR3 facing = strike_facing(roll, tilt);
  const float length = first ? m_scale : 1.2f * m_scale;
  const float w = (0.9f + 0.2f * SpawnFraction()) * 45 * length;
  const float slash_rect[4] = {0.6f, 0.1f, 0.9f, 0.4f};
  const float full[4] = {0, 0, 1, 1};
  strike_quad("recite_0", m_position, facing, m_slashColor, slash_rect, w);
  strike_quad("circle_01", m_position, facing, m_flashColor, full, 0.87f * w);
  SpawnFlash();
  SpawnCriticalSparks(m_position, 0xFFC86432, 8 * m_scale);
  ++m_strikesMade;
}

bool CCriticalHit::Update(double dt) {
  // Two separate tests, so one long step that passes both moments makes both strikes and ends the
  // object in the same update.
  if (Crossed(m_time, dt, 0.01)) Strike();
  if (Crossed(m_time, dt, 0.15)) Strike();
  return m_strikesMade < 2;
}

}  // namespace efEffect

void SpawnCriticalSparks(const D3DXVECTOR3& position, std::uint32_t color, float size) {
  constexpr float kTwoPi = static_cast<float>(2 * kEffectPi);
  for (int i = 0; i < 24; ++i) {
    const double duration = 0.3 + 0.2 * SpawnFraction();
    const float half = (0.3f + 0.4f * SpawnFraction()) * 0.7f;
    // Gives 128 to 254, which replaces the alpha of the colour passed in.
    const std::uint32_t alpha = 128 + ostrel::Xorshift::xor128_next() % 127;
    const BillboardDesc desc(0, position, half, half, WithAlpha(color, alpha), nullptr);
    CBillboard* spark = AddTexturedBillboard("ball_03", new CBillboard(duration, desc, 5));
    if (!spark) continue;
    spark->m_depthTest = 0;
    const float a = kTwoPi * SpawnFraction();
    const float b = kTwoPi * SpawnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(a, b);
    // A fraction of 0 gives 0.9 sizes of travel and 0.5 gives 1.35; with size 8 that is 7.2 and
    // 10.8 units.
    LerpPositionTo(spark, position + d * (1.5f * (0.6f + 0.6f * SpawnFraction()) * size), EaseSqrt);
    FadeAlpha(spark, 0.2f, 0.8f);
  }
}
