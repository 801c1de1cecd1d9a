/*
 * Keeps long-running effects going by emitting short-lived pieces at fixed intervals round a
 * position the holder can move. The setters just store values, so a change shows in pieces emitted
 * afterwards while those already in flight keep what they were created with. Updates measure
 * emission over a step that becomes zero when the effect's update group is masked out. The Updates
 * here return true throughout, so these effects do not end themselves. Two of them, the circle
 * trap and the barrier, are filled in advance with aged pieces so that they appear already
 * running.
 */
#include "effect/skills/long_emitters.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/kit/aura_particles.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/rising_smoke.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kEmitterTurn = static_cast<float>(2 * kEffectPi);

// Returns just the new alpha byte, without the colour: an alpha of 0x64 (100) at 128 gives 12800 /
// 255, floored to 50. The alpha argument is expected to lie between 0 and 255, since the result is
// put into a colour's alpha.
std::uint32_t scaled_alpha(std::uint32_t color, int alpha) {
  return static_cast<std::uint32_t>(std::floor((color >> 24) * static_cast<double>(alpha) / 255));
}

// A flat piece lying on the ground at p.
CPrimitive* ground_piece(const char* texture, const D3DXVECTOR3& p, float half, float rotation, std::uint32_t color,
                         double life, int layer) {
  const BillboardDesc desc(rotation, p, half, half, color, nullptr);
  return static_cast<CPrimitive*>(
      AddTexturedBillboard(texture, new CPrimitive(desc, layer, 0, D3DXVECTOR3(0, 1, 0), 0, life)));
}

}  // namespace

// Emits what falls due in the step ending at time: dark discs, turning rings with rising balls,
// and widening waves. The function keeps no state, so the same code serves both the frame-by-frame
// update and a one-off fill over a long step.
void SpawnCircleTrapParticles(const D3DXVECTOR3& position, std::uint32_t color, float scale, int alpha, double time,
                              double dt) {
  const std::uint32_t m = scaled_alpha(color, alpha);
  // Rings and waves are weaker than the colour's own alpha: with m at 100 the rings get 60. The
  // dark disc below uses a fixed colour and does not follow the alpha.
  const std::uint32_t ring_alpha = static_cast<std::uint32_t>(0.6f * static_cast<float>(m));
  const std::uint32_t wave_alpha = static_cast<std::uint32_t>(0.7f * static_cast<float>(m));
  const std::uint64_t shadows = EmissionCount(time, dt, 0.2);
  for (std::uint64_t k = 0; k < shadows; ++k) {
    if (CPrimitive* p = ground_piece("circle_02", position, 1.2f * scale, 0, 0x78000000, 0.5, 2)) {
      FadeAlpha(p, 0.1f, 0.7f);
      // Pieces are given an age so that a long step does not make them start together: with a step
      // of 1 s, successive discs are 1.0, 0.8, 0.6 s old and so on. Those past their 0.5 s life
      // have already run out.
      p->m_time = dt - 0.2 * static_cast<double>(k);
    }
  }
  const std::uint64_t rings = EmissionCount(time, dt, 0.1);
  for (std::uint64_t k = 0; k < rings; ++k) {
    const double start = dt - 0.1 * static_cast<double>(k);
    // The clock is used directly as an angle in radians, so successive rings start further round
    // and overlap into one that seems to turn steadily.
    const float turn = static_cast<float>(time);
    if (CPrimitive* p = ground_piece("s_ring0", position, 0.9f * scale, turn, WithAlpha(color, ring_alpha), 0.5, 5)) {
      LerpRotationTo(p, turn + 0.2f, EaseLinear);
      FadeAlpha(p, 0.1f, 0.7f);
      p->m_time = start;
    }
    const float theta = kEmitterTurn * SpawnFraction();
    const float r = SpawnFraction() * scale;
    const float h = (0.2f + 0.2f * SpawnFraction()) * scale;
    const D3DXVECTOR3 at = position + D3DXVECTOR3(r * std::cos(theta), 0, r * std::sin(theta));
    const BillboardDesc desc(0, at, h, 2 * h, WithAlpha(color, ring_alpha), nullptr);
    CBillboard* ball = AddTexturedBillboard("ball_02", new CBillboard(1.4, desc, 5));
    const float rise = (2 + 0.5f * SpawnFraction()) * scale;
    // The ball's random values, rise included, are drawn before this test, so a failed ball uses
    // up as many as a good one.
    if (!ball) continue;
    LerpPositionTo(ball, at + D3DXVECTOR3(0, rise, 0), EaseLinear);
    FadeAlpha(ball, 0.1f, 0.7f);
    ball->m_time = start;
  }
  const std::uint64_t waves = EmissionCount(time, dt, 0.6);
  for (std::uint64_t k = 0; k < waves; ++k) {
    if (CPrimitive* p = ground_piece("circle_04", position, 0, 0, WithAlpha(color, wave_alpha), 1.6, 5)) {
      // The wave starts at size 0 and spreads to 1.4 times the scale. With a life of 1.6 s and one
      // every 0.6 s, two or three follow each other outwards.
      LerpSizeTo(p, 1.4f * scale, 1.4f * scale, EaseSqrt);
      FadeAlpha(p, 0.1f, 0.7f);
      p->m_time = dt - 0.6 * static_cast<double>(k);
    }
  }
}

namespace efEffect {

// The update group is chosen once, from the spawn setting in force at creation, and Step later
// tests it against the groups being updated.
CHeldEmitter::CHeldEmitter(const D3DXVECTOR3& position, float scale, std::uint32_t color)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_scale(scale),
      m_color(color) {}

void CHeldEmitter::SetPosition(const D3DXVECTOR3* position) {
  CopyEffectPosition(m_position, position);
}

void CHeldEmitter::SetScale(float scale) { m_scale = scale; }

void CHeldEmitter::SetColor(std::uint32_t argb) { m_color = argb; }

void CHeldEmitter::SetAlpha(int alpha) { m_alpha = alpha; }

// Gives the length of time to emit for: the frame's step while this effect's group is being
// updated, otherwise zero, which holds back new pieces without ending the effect.
double CHeldEmitter::Step(double dt) const { return (m_updateMask & EffectUpdateMask) ? dt : 0.0; }

CCircleTrap::CCircleTrap(const D3DXVECTOR3& position, float scale) : CHeldEmitter(position, scale, 0x64FFFFFF) {
  HoldEffectTexture(m_resources, "ball_03");
  // The clock is moved on by the same second that the next line fills with pieces, so the first
  // Update carries on from there instead of emitting that second again.
  m_time += 1.0;
  SpawnCircleTrapParticles(m_position, m_color, m_scale, 255, 1.0, 1.0);
}

bool CCircleTrap::Update(double dt) {
  // An alpha of 0 skips the emission but keeps the effect alive, so raising the alpha again brings
  // it back.
  if (m_alpha != 0) SpawnCircleTrapParticles(m_position, m_color, m_scale, m_alpha, m_time, Step(dt));
  return true;
}

CTwinkle::CTwinkle(const D3DXVECTOR3& position, float scale) : CHeldEmitter(position, scale, 0xFFFFFFFF) {
  HoldEffectTexture(m_resources, "cross_00");
}

bool CTwinkle::Update(double dt) {
  if (m_alpha == 0) return true;
  const std::uint64_t n = EmissionCount(m_time, Step(dt), 0.2);
  for (std::uint64_t i = 0; i < n; ++i) {
    // Lives range from 1.1 s to 1.76 s, so crosses emitted together do not vanish together.
    const double life = (0.5 + 0.3 * SpawnFraction()) * 2.2;
    const float c = (0.3f + 0.3f * SpawnFraction()) * m_scale;
    const float rho = kEmitterTurn * SpawnFraction();
    const float theta = kEmitterTurn * SpawnFraction();
    const float r = SpawnFraction() * m_scale;
    const float rise = (2 + 0.5f * SpawnFraction()) * m_scale;
    const float turn = SpawnFraction();
    const std::uint32_t x = ostrel::Xorshift::xor128_next();
    const D3DXVECTOR3 at = m_position + D3DXVECTOR3(r * std::cos(theta), 0, r * std::sin(theta));
    const BillboardDesc desc(rho, at, c, c, 0x00505050, nullptr);
    CBillboard* cross = AddTexturedBillboard("cross_00", new CBillboard(life, desc, 5));
    if (!cross) continue;
    LerpPositionTo(cross, at + D3DXVECTOR3(0, rise, 0), EaseLinear);
    // Maps the random turn onto a spin between one full turn backwards and one forwards: 0.25
    // gives minus pi, 0.5 no spin at all.
    LerpRotationTo(cross, rho + (4 * static_cast<float>(kEffectPi) * turn - kEmitterTurn), EaseLinear);
    const std::uint32_t m = scaled_alpha(m_color, m_alpha);
    // The cross starts with alpha 0 and the easing drives it towards a random peak. The peak is
    // 180 to 254 scaled by the held alpha: a remainder of 20 with m at 128 gives 200 * 128 / 255,
    // floored to 100, or about 0.39.
    LerpAlphaTo(cross, std::floor((180 + x % 75) * m / 255.0f) / 255.0f, EaseAbsSinFive);
  }
  return true;
}

CSmokeTest::CSmokeTest(const D3DXVECTOR3& position, float scale) : CHeldEmitter(position, scale, 0x80808080) {
  HoldEffectTexture(m_resources, "smoke_00");
}

bool CSmokeTest::Update(double dt) {
  if (m_alpha == 0) return true;
  const std::uint64_t n = EmissionCount(m_time, Step(dt), 0.06);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float a = kEmitterTurn * SpawnFraction();
    const float b = kEmitterTurn * SpawnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(a, b);
    // Blends between 3 * m_scale and a fixed distance of 1: at a scale of 1, a fraction of 0.5
    // gives 2. At a scale of one third the distance is 1 whatever the fraction.
    const float r = 3 * m_scale + SpawnFraction() * (1 - 3 * m_scale);
    const float size = (1 + SpawnFraction()) * m_scale;
    // The horizontal part points back towards the centre with half the wisp's own offset, so the
    // smoke draws together as it rises.
    const D3DXVECTOR3 drift(-0.5f * r * d.x, 3 + 2 * SpawnFraction(), -0.5f * r * d.z);
    SpawnSmokeWisp(m_position + d * r, WithAlpha(m_color, scaled_alpha(m_color, m_alpha)), size, &drift, 0, 1);
  }
  return true;
}

CMagicBarrier::CMagicBarrier(const D3DXVECTOR3& position, float scale, std::uint32_t color)
    : CHeldEmitter(position, scale, color) {}

// Adds one bubble, start_age seconds into its life. Update passes 0 for a fresh one, and the
// creating function passes larger ages to fill the barrier beforehand.
void CMagicBarrier::EmitBubble(double start_age) {
  // The centre is raised by the bubble's own starting size, so that it stands on the position
  // instead of being sunk halfway into it.
  const D3DXVECTOR3 at(m_position.x, m_position.y + m_scale, m_position.z);
  const BillboardDesc desc(0, at, m_scale, m_scale, m_color, nullptr);
  CBillboard* bubble = AddTexturedBillboard("mag_deff", new CBillboard(1.6, desc, 5));
  if (!bubble) return;
  LerpSizeTo(bubble, 1.7f * m_scale, 1.7f * m_scale, EaseSqrt);
  FadeAlpha(bubble, 0.2f, 0.7f);
  bubble->m_time = start_age;
}

bool CMagicBarrier::Update(double dt) {
  if (m_alpha == 0) return true;
  const std::uint64_t n = EmissionCount(m_time, Step(dt), 0.3);
  for (std::uint64_t i = 0; i < n; ++i) EmitBubble(0);
  return true;
}

CEncount::CEncount(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0), m_position(position), m_scale(scale) {}

void CEncount::SetPosition(const D3DXVECTOR3* position) {
  CopyEffectPosition(m_position, position);
}

void CEncount::SetScale(float scale) { m_scale = scale; }

void CEncount::SetAlpha(int alpha) { m_alpha = alpha; }

bool CEncount::Update(double dt) {
  // The same hold as CHeldEmitter::Step, repeated because this class derives directly from
  // CEffect.
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  struct layer_t {
    double interval;
    float height, radius;
  };
  // Each layer has its own interval, and height and radius as multiples of the scale. The ground
  // layer is the widest and densest, with 20 puffs a second against 5 for the last. At a scale of
  // 2 the second layer sits 1.6 up with a radius of 1.6.
  static constexpr layer_t kLayers[] = {{0.05, 0, 1}, {0.1, 0.8f, 0.8f}, {0.15, 0.65f, 0.65f}, {0.2, 0.55f, 0.55f}};
  for (const layer_t& layer : kLayers) {
    const std::uint64_t n = EmissionCount(m_time, step, layer.interval);
    for (std::uint64_t i = 0; i < n; ++i)
      SpawnAuraSmoke(m_position + D3DXVECTOR3(0, layer.height * m_scale, 0), layer.radius * m_scale,
                     0.35f * m_scale);
  }
  return true;
}

}  // namespace efEffect

efEffect::CTwinkle* CreateTwinkle(const D3DXVECTOR3& position, float scale) {
  return new efEffect::CTwinkle(position, scale);
}

efEffect::CSmokeTest* CreateSmokeTest(const D3DXVECTOR3& position, float scale) {
  return new efEffect::CSmokeTest(position, scale);
}

efEffect::CMagicBarrier* CreateMagicBarrier(const D3DXVECTOR3& position, float scale) {
  // The ages given below are 0.3 s apart, the interval Update uses, so the bubbles it adds later
  // continue the same rhythm.
  auto* barrier = new efEffect::CMagicBarrier(position, scale, 0xC8C85032);
  // Bubbles older than their 1.6 s end at their first update: six remain.
  for (int i = 0; i < 60; ++i) barrier->EmitBubble(0.3 * i);
  return barrier;
}
