/*
 * Builds impact effects from the hits, rings, cones and shafts of the effect kit. CDirImpact and
 * CWaveImpact spawn their first piece in the constructor and the others from Update, which turns
 * elapsed time into a number of emissions and returns false once its count is reached or, in
 * CDirImpact, when a shaft or cone cannot be made. SpawnFlameHitRings and SpawnRoseBurst keep no
 * state: they create everything in one call and spread it over time with delays or with clocks set
 * below zero.
 */
#include "effect/magic/impacts.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/down_hit.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/rotate_hit.h"
#include "effect/kit/thrust_hit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kImpactPi = static_cast<float>(kEffectPi);
constexpr float kImpactByte = 1.0f / 255.0f;

// The long orange flare hit, every piece `delay` seconds late.
void impact_flame_hit(const D3DXVECTOR3& position, float size, double delay) {
  SpawnHitFlare(position, 0xA0C85032, size, 0, 0xDCC85032, 1.2f, true, delay);
  SpawnBallStreaks(position, 0x8CC86432, 0.15f, 1.1f * size, 8, 0.6, delay);
  SpawnHitStreaksAlong(position, 0xF0C85032, 1.2f * size, 12, 0.5f, 0.8, delay);
}

}  // namespace

namespace efEffect {

CDirImpact::CDirImpact(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float length)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_position(position), m_direction(direction), m_length(length) {
  const float l = length;
  const D3DXVECTOR3& d = direction;
  SpawnBlastCone({0.56, position + 0.5f * l * d, position + 2 * l * d, D3DXVECTOR3(0.3f * l, -0.5f * l, 0.3f * l),
                  D3DXVECTOR3(0, -2 * l, 0), d, 0});
  PlaySoundEffect("ef073", 100, 0);
  PlaySoundEffect("ef044", 100, 0);
}

bool CDirImpact::Update(double dt) {
  const double t = m_time;
  const float l = m_length;
  const D3DXVECTOR3& p = m_position;
  const D3DXVECTOR3& d = m_direction;
  // Four shafts at 0.07 s apart take 0.28 s and the eight cones below, at 0.04 s apart, take 0.32
  // s, so the shafts are done before the last cone ends the effect.
  if (m_impacts < 4) {
    const D3DXVECTOR3 q = p + 0.2f * l * d;
    const float h = 0.5f * l;
    const float blue[3] = {100 * kImpactByte, 100 * kImpactByte, 200 * kImpactByte};
    const ImpactShaft shaft{0.4, h, 6 * h, 0xFF6464C8, 0.01f, {blue[0], blue[1], blue[2]}, {blue[0], blue[1], blue[2]},
                            30, 60};
    for (std::uint64_t n = EmissionCount(t, dt, 0.07); n > 0 && m_impacts < 4; --n) {
      if (!SpawnImpactShaft(q, d, shaft)) return false;
      SpawnImpactRing("circle_11", q, d, 0.4, 0x646464C8, 1.3f * h);
      ++m_impacts;
    }
  }
  const std::uint64_t n = EmissionCount(t, dt, 0.04);
  if (n == 0) return true;
  for (std::uint64_t i = 0; i < n; ++i) {
    // The index comes from m_cones and not from i, so the row carries on where the last update
    // stopped. Cones stand at (c + 2) / 8 of the length, from 0.25 to 1.125, and o shrinks them
    // from 1 down to 5/12.
    const float c = static_cast<float>(m_cones);
    const D3DXVECTOR3 b = p + (c + 2) * l / 8 * d;
    const float o = (12 - c) / 12;
    if (!SpawnBlastCone({0.4, b + 0.4f * l * d, b, D3DXVECTOR3(0.2f * l * o, -8 * o, 0.2f * l * o),
                         D3DXVECTOR3(1.2f * l * o, -2 * o, 1.2f * l * o), d, 0, 0.6f}))
      return false;
    if (++m_cones >= 8) return false;
  }
  return true;
}

CWaveImpact::CWaveImpact(const D3DXVECTOR3& position, float size, std::uint32_t inner_color,
                         std::uint32_t outer_color)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5),
      m_position(position),
      m_size(size),
      m_innerColor(inner_color),
      m_outerColor(outer_color) {
  // The first ring appears at once instead of after one interval.
  SpawnRing();
}

void CWaveImpact::SpawnRing() {
  SpawnRingWave(m_position, m_innerColor, m_size, m_outerColor, 1.0f, m_ringLife);
  ++m_count;
}

bool CWaveImpact::Update(double dt) {
  if (m_interval == 0) return true;
  for (std::uint64_t n = EmissionCount(m_time, dt, m_interval); n > 0; --n) {
    SpawnRing();
    // The constructor's ring is counted as well, so a limit of 3 leaves two rings to be laid here.
    if (m_count >= m_limit) return false;
  }
  return true;
}

}  // namespace efEffect

void SpawnFlameHitRings(const D3DXVECTOR3& position, float scale) {
  const float s = scale == 0 ? 6.0f : scale;
  const float h = 0.7f * s;
  for (int j = 1; j <= 3; ++j) {
    // With a scale of 6 the rings lie at 6, 12 and 18 and start after 0.15, 0.3 and 0.45 s, each
    // hit 4.2 in size. The full-size hit in the centre has no delay, so the blast spreads outward.
    const float radius = static_cast<float>(j) * s;
    const double delay = 0.15 * j;
    // Turns the middle ring by 22.5 degrees, half the 45 between neighbouring hits, so its hits
    // fall into the gaps of the other two.
    const float offset = j == 2 ? kImpactPi / 8 : 0;
    for (int i = 0; i < 8; ++i) {
      const float e = static_cast<float>(i) * kImpactPi / 4 + offset;
      const D3DXVECTOR3 q = position + D3DXVECTOR3(radius * std::cos(e), 0, radius * std::sin(e));
      impact_flame_hit(q, h, delay);
      SpawnHitRing(q, 0xDCC85032, h, 2, 1.0f, delay);
    }
  }
  impact_flame_hit(position, s, 0);
  SpawnHitRing(position, 0xDCC85032, s, 2, 1.0f, 0);
  new efEffect::CDownHitEx(position, 0.5f * s);
}

void SpawnRoseBurst(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  SpawnHitStars(position, 0xA06464C8, 2 * s);
  SpawnGlowBurst(position, 0xC8C86432, s, 0);
  // Three equal rings whose clocks are set 0, 0.05 and 0.1 s back, so they follow one another; a
  // ring that could not be made is passed over.
  for (int i = 0; i < 3; ++i)
    if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_30", position, 0.3, 1.5f * s, 0x64C86496, 5))
      ring->m_time = -0.05 * i;
  SpawnHitStreaks(position, 0x64C86496, 2.5f * s, 16, 1.0f, 1.2, 0);
  for (int i = 0; i < 32; ++i) {
    const float c1 = 2 * kImpactPi * TurnFraction();
    const float c2 = 2 * kImpactPi * TurnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(c2, c1);
    // The square root pushes the balls outward: a draw of 0.25 already gives r = 0.4 * s, and that
    // ball travels from 0.2 * s to 0.36 * s. The ball size j, 0.15 to 1.2, does not follow the
    // scale.
    const float r = std::sqrt(SpawnFraction()) * 0.8f * s;
    const float j = 0.15f + 1.0500001f * SpawnFraction();
    const BillboardDesc desc(0, position + 0.5f * r * d, j / 2, j / 2, 0xC8C86496, nullptr);
    CBillboard* ball = AddTexturedBillboard("ball_02", new CBillboard(0.4, desc, 5));
    if (!ball) continue;
    LerpPositionTo(ball, position + 0.9f * r * d, EaseLinear);
    LerpSizeTo(ball, j, j, EaseSqrt);
    FadeAlpha(ball, 0.1f, 0.7f);
    // Sets each clock up to 0.2 s below zero, so the 32 balls do not all start together.
    ball->m_time = UniformRealDraw(-0.2, 0);
    ball->m_depthTest = 0;
  }
  // The second wave runs 0.1 s behind the first.
  for (int i = 0; i < 2; ++i)
    if (CEffectModel* ring = SpawnRingWaveNoDepth(position, 0x32C86496, 5 * s, 0x64C86496, 0.4f, 0.6))
      ring->m_time = -0.1 * i;
  for (const char* name : {"ef061", "sb006", "sb023"}) PlaySoundEffect(name, 100, 0);
}
