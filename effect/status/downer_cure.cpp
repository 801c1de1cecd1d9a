/*
 * Shows a status going down or being cured. CDowner and CCureBadStatus are emitters: each update
 * they turn elapsed time into a number of billboards, which then move and fade by themselves.
 * CDowner ends after a fixed count of streaks, CCureBadStatus after a fixed time. The spawn
 * functions choose colours and sizes, and two of them add a one-off batch of pieces first,
 * staggered by negative clocks.
 */
#include "effect/status/downer_cure.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kCureTwoPi = static_cast<float>(2 * kEffectPi);

std::uint32_t status_update_mask() { return EffectSpawnGroup2 ? 2u : 1u; }

}  // namespace

namespace efEffect {

CDowner::CDowner(const D3DXVECTOR3& position, std::uint32_t color, float height, float radius)
    : CEffect(kEffectLogicLayer, status_update_mask(), 1, 0.0, 0),
      m_position(position),
      m_height(height),
      m_radius(radius),
      m_color(color) {
  RegisterEffect(this, 1);
  PlaySoundEffect("ef064", 100, 0);
  PlaySoundEffect("ef098", 100, 0);
}

void CDowner::SetPosition(const D3DXVECTOR3* position) {
  CopyEffectPosition(m_position, position);
}

bool CDowner::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 0.015);
  const D3DXVECTOR3& p = m_position;
  const float r = m_radius, h = m_height;
  for (std::uint64_t i = 0; i < n; ++i) {
    const float g = (0.4f + 0.4f * SpawnFraction()) * r;
    const float rho = (0.3f + 0.7f * SpawnFraction()) * r;
    const float theta = kCureTwoPi * SpawnFraction();
    const float c = std::cos(theta), s = std::sin(theta);
    const D3DXVECTOR3 start(p.x + rho * c, p.y + (3.0f + 0.5f * SpawnFraction()) * h, p.z + rho * s);
    const D3DXVECTOR3 target(p.x + 0.75f * rho * c, p.y - (1.0f + 0.5f * SpawnFraction()) * h, p.z + 0.75f * rho * s);
    D3DXVECTOR3 axis = target - start;
    D3DXVec3Normalize(&axis, &axis);
    auto* streak = static_cast<CPrimitive*>(AddTexturedBillboard(
        "ball_02",
        new CPrimitive(BillboardDesc(0, start, 0.4f * g, 2 * g, m_color, nullptr), 2, 1, axis, 0, 0.8)));
    if (streak) {
      streak->m_faceCamera = 1;
      LerpPositionTo(streak, target, EaseLinear);
      FadeAlpha(streak, 0.2f, 0.8f);
    }
    // Counted even when no streak could be made, so missing billboards cannot keep the effect
    // alive.
    if (++m_count >= kStreaks) return false;
  }
  return true;
}

// A colour with no red, green or blue, whatever its alpha, counts as untinted, and Update puts its
// sparkles on layer 2 instead of 5.
CCureBadStatus::CCureBadStatus(const D3DXVECTOR3& position, std::uint32_t color, float spread, float scale)
    : CEffect(kEffectLogicLayer, status_update_mask(), 1, 0.0, 0),
      m_position(position),
      m_unit(scale / 4),
      m_spread(spread),
      m_color(color),
      m_tinted((color & 0xFFFFFFu) != 0) {
  HoldEffectTexture(m_resources, "ball_03");
  HoldEffectTexture(m_resources, "cross_00");
  RegisterEffect(this, 1);
  PlaySoundEffect("ef109", 100, 0);
}

bool CCureBadStatus::Update(double dt) {
  // Divides every time below, so raising it speeds up the whole effect: at 1.7 there is an
  // emission every 0.024 s over 0.41 s.
  constexpr double kRate = 1.7;
  const bool wide = m_spread > 1;
  std::uint64_t n = EmissionCount(m_time, dt, 0.04 / kRate);
  if (wide) n *= 3;
  const float a = m_unit;
  const D3DXVECTOR3& p = m_position;
  const int layer = m_tinted ? 5 : 2;
  for (std::uint64_t i = 0; i < n; ++i) {
    const double d = (0.4 + 0.2 * SpawnFraction()) / kRate;
    const float g = (0.5f + 0.2f * SpawnFraction()) * a;
    for (int j = 0; j < 2; ++j) {
      D3DXVECTOR3 start;
      // The wide form scatters over a disc of radius m_spread; the other stays within 4 units, one
      // full scale, of a centre 2.8 units up.
      if (wide) {
        const float theta = kCureTwoPi * SpawnFraction();
        const float rho = m_spread * std::sqrt(SpawnFraction());
        const float u5 = SpawnFraction();
        const float u6 = SpawnFraction();
        start = D3DXVECTOR3(p.x + rho * std::cos(theta), p.y + 2.8f * a + 4 * a * u5 * std::sqrt(u6),
                            p.z + rho * std::sin(theta));
      } else {
        const D3DXVECTOR3 dir = RandomDirection();
        const float rho = 4 * a * std::sqrt(SpawnFraction());
        start = p + rho * dir + D3DXVECTOR3(0, 2.8f * a, 0);
      }
      // Each pass makes a pair, a cross and a disc a quarter its size, each at its own random
      // start.
      const float size = j == 0 ? 2 * g : 0.5f * g;
      auto* b = static_cast<CBBAfter*>(AddTexturedBillboard(
          j == 0 ? "cross_00" : "ball_03", new CBBAfter(d, BillboardDesc(0, start, size, size, m_color, nullptr), layer)));
      if (!b) continue;
      b->m_afterInterval = 0.1 / kRate;
      b->m_afterDuration = d;
      LerpPositionTo(b, start + D3DXVECTOR3(0, (4.0f + 2.0f * SpawnFraction()) * a, 0), EaseSquare);
      LerpRotationTo(b, 3 * kCureTwoPi, EaseSquare);
      FadeAlpha(b, 0.2f, 0.7f);
      b->m_depthTest = 0;
    }
  }
  return m_time < 0.7 / kRate;
}

}  // namespace efEffect

// The 1 added to the scale keeps a radius even at scale 0.
void SpawnDownerRed(const D3DXVECTOR3& position, float scale) {
  new efEffect::CDowner(position, 0xC8C83232, 3, scale + 1);
}

void SpawnDownerOrange(const D3DXVECTOR3& position, float scale) {
  new efEffect::CDowner(position, 0xC8C86432, 3, scale + 1);
}

// Height factor k sinks from about 1 to 0.32 over the 40 sparkles, with a jitter of 0.2 either
// way, and the last appears 0.78 s late. The downer's clock starts at 0, so its streaks fall
// alongside.
void SpawnDownerSparkle(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  for (int i = 0; i < 40; ++i) {
    const float f = static_cast<float>(i) / 40.0f;
    const float theta = kCureTwoPi * SpawnFraction();
    const float rho = 1.3f * s * std::sqrt(SpawnFraction());
    const float h = (3.2f + 0.8f * SpawnFraction()) * s;
    const float k = (1 - 0.7f * f) + (0.4f * SpawnFraction() - 0.2f);
    const float g = (0.15f + 0.15f * SpawnFraction()) * s;
    const D3DXVECTOR3 at(position.x + rho * std::cos(theta), position.y + k * h, position.z + rho * std::sin(theta));
    CBillboard* b = AddTexturedBillboard(
        "cross_01",
        new CBillboard(0.3, BillboardDesc(static_cast<float>(kEffectPi / 4), at, g, g, 0xB46464C8, nullptr), 5));
    if (!b) continue;
    FadeAlpha(b, 0.4f, 0.6f);
    b->m_depthTest = 0;
    b->m_time = -0.02 * i;
  }
  new efEffect::CDowner(position, 0xC86464C8, 3, s + 1);
}

void SpawnCureSparkles(const D3DXVECTOR3& position, float scale) {
  new efEffect::CCureBadStatus(position, 0x78FFFFFF, 1.0f, scale);
}

void SpawnAreaCure(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  static const float kTarget[4] = {100 / 255.0f, 100 / 255.0f, 200 / 255.0f, 200 / 255.0f};
  for (int i = 0; i < 60; ++i) {
    const float theta = kCureTwoPi * SpawnFraction();
    const float rho = s * std::sqrt(SpawnFraction());
    const D3DXVECTOR3 ground = position + D3DXVECTOR3(rho * std::cos(theta), 0, rho * std::sin(theta));
    const float h = (1.2f + 0.3f * SpawnFraction()) * s;
    const float g = (0.02f + 0.02f * SpawnFraction()) * s;
    auto* b = static_cast<CPrimitive*>(AddTexturedBillboard(
        "ball_02", new CPrimitive(BillboardDesc(0, ground + D3DXVECTOR3(0, h, 0), g, 2 * g, 0x786464C8, nullptr), 5,
                                  1, D3DXVECTOR3(0, 1, 0), 0, 0.7)));
    if (!b) continue;
    b->m_faceCamera = 1;
    LerpPositionTo(b, ground, EaseSquare);
    LerpSizeTo(b, 3 * g, 12 * g, EaseLinear);
    // The target keeps the same blue and only lifts the alpha from 120 to 200.
    LerpColorTo(b, kTarget, EaseLinear);
    FadeAlpha(b, 0.1f, 0.7f);
    b->m_time = -0.01 * i;
  }
  // Only a scale above 4 gives a spread above 1 and so the wide form: s = 8 gives 2. The clock
  // holds the sparkles back, but the constructor has already played its sound.
  auto* cure = new efEffect::CCureBadStatus(position, 0x78FFFFFF, std::max(1.0f, s / 4), s);
  cure->m_time = -0.6;
}
