/*
 * Emits the billboards of two healing effects at rates taken from elapsed time. CHeal runs in
 * phases: UpdateHelix winds two opposite strands upward for 0.7 s and, in cross mode, throws a
 * burst from the top; if sparkles were asked for, it then restarts the clock and hands over to
 * UpdateSparkles. CSimpleHeal has a single phase of 0.4 s that drops crosses and adds a few
 * sparkle pairs. In both, SetAlpha does not dim anything: zero makes the next Update end the
 * effect, and another value clears that mark.
 */
#include "effect/magic/healing.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/magic/shared_glows.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kHealTwoPi = static_cast<float>(2 * kEffectPi);
constexpr double kHelixTime = 0.7;

// The alpha a twinkling cross pulses to: a random share (128 to 254 of 255)
// of the given alpha, as a fraction.
float twinkle_alpha(int alpha) {
  // The division is on whole numbers, so an alpha of 200 gives 100 to 199, returned as about 0.39
  // to 0.78.
  const std::uint32_t w = ostrel::Xorshift::xor128_next();
  return static_cast<float>((w % 127 + 128) * static_cast<std::uint32_t>(alpha) / 255) / 255.0f;
}

float random_angle() {
  const float r = SpawnFraction();
  return kHealTwoPi * r;
}

// A point in a random direction from the centre, 0.7 to 1.5 times the
// distance away.
D3DXVECTOR3 around(const D3DXVECTOR3& centre, float distance) {
  // Each draw has its own statement because C++ leaves the order of evaluating call arguments
  // open; folded into one call, the draws could swap angles.
  const float a1 = random_angle();
  const float a2 = random_angle();
  const D3DXVECTOR3 d = DirectionFromAngles(a1, a2);
  const float r = SpawnFraction();
  return centre + d * (distance * (0.7f + 0.8f * r));
}

// A pair of cross sparkles, the second twice the first's size.
void sparkle_pair(const D3DXVECTOR3& centre, float distance, std::uint32_t rgb, float size) {
  // With the random share of 0.8 to 1.2, factor 2 gives 1.6 to 2.4 times the size and factor 4
  // gives 3.2 to 4.8, so the second sparkle is the larger whatever is drawn.
  for (float factor : {2.0f, 4.0f}) {
    const D3DXVECTOR3 at = around(centre, distance);
    const double duration = 1.0 + 0.5 * SpawnFraction();
    const float r = SpawnFraction();
    SpawnCrossSparkle(at, WithAlpha(rgb, 0xFF), duration, (0.8f + 0.4f * r) * size * factor,
                      static_cast<float>(kEffectPi / 4), 0);
  }
}

}  // namespace

namespace efEffect {

// Splits the colour in two: 0xC85050F0 gives a clear colour of 0x005050F0 and an alpha of 200.
// Crosses are created with the clear colour, so they start invisible and pulse up to a share of
// that alpha; light balls take the full colour and fade instead.
CHeal::CHeal(const D3DXVECTOR3& position, std::uint32_t color, int sparkle_count, bool cross_mode, float radius,
             float size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_radius(radius),
      m_size(size),
      m_color(color),
      m_clearColor(color & 0xFFFFFFu),
      m_alpha(static_cast<int>(color >> 24)),
      // A negative count gives no sparkles, like 0.
      m_sparkleCount(std::max(sparkle_count, 0)),
      m_crossMode(cross_mode ? 1 : 0) {
  for (const char* name : {"cross_00", "cross_01", "circle_01"}) HoldEffectTexture(m_resources, name);
  RegisterEffect(this, 1);
  PlaySoundEffect("ef071", 100, 0);
}

void CHeal::SetAlpha(int alpha) { m_stopped = alpha == 0 ? 1 : 0; }

bool CHeal::Update(double dt) {
  if (m_stopped) return false;
  return m_phase == 0 ? UpdateHelix(dt) : UpdateSparkles(dt);
}

bool CHeal::UpdateHelix(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 0.02);
  for (std::uint64_t k = 0; k < n; ++k) {
    // Each emission is placed from the start of the frame's span.
    const double t = (m_time - dt) + 0.02 * static_cast<double>(k);
    // Runs from 0 to 1 over the 0.7 s. At 0.5 a strand has made one of its two turns, stands 2.5 *
    // m_radius up and is still 2.52 * m_radius from the axis, as the fourth root closes the helix
    // only near the top. Capping t holds a late emission at the tip.
    const float u = static_cast<float>(std::min(t, kHelixTime) / kHelixTime);
    const float angle = 2 * kHealTwoPi * u;
    const float radius = 3 * m_radius * std::pow(std::max(1 - u, 0.0f), 0.25f);
    const float height = m_position.y + 5 * m_radius * u;
    const float dx = radius * std::cos(angle), dz = radius * std::sin(angle);
    SpawnHelixParticle(D3DXVECTOR3(m_position.x - dx, height, m_position.z - dz));
    SpawnHelixParticle(D3DXVECTOR3(m_position.x + dx, height, m_position.z + dz));
  }
  if (m_time < kHelixTime) return true;
  // Light-ball mode ends here whatever its sparkle count; cross mode gets its burst even when the
  // count is 0.
  if (!m_crossMode) return false;
  for (int i = 0; i < 32; ++i) SpawnBurstParticle();
  if (m_sparkleCount == 0) return false;
  m_phase = 1;
  // EmissionCount works from m_time, so the sparkle phase needs its clock to begin at 0 again.
  m_time = 0;
  PlaySoundEffect("ef108", 100, 0);
  return true;
}

void CHeal::SpawnHelixParticle(const D3DXVECTOR3& at) {
  const float r1 = SpawnFraction();
  const double duration = (0.5 + 0.3 * r1) * (m_crossMode ? 2.2 : 1.0);
  const float r2 = SpawnFraction();
  const float s = (0.4f + 0.6f * r2) * m_size;
  const float rotation = random_angle();
  const float r4 = SpawnFraction();
  const BillboardDesc desc(rotation, at, s, s, m_crossMode ? m_clearColor : m_color, nullptr);
  CBillboard* b = AddTexturedBillboard(m_crossMode ? "cross_00" : "ball_05", new CBillboard(duration, desc, 5));
  if (!b) return;
  MoveWithVelocity(b, D3DXVECTOR3(0, -(0.5f + 0.5f * r4), 0), EaseSquare);
  if (!m_crossMode) {
    FadeAlpha(b, 0.1f, 0.7f);
    return;
  }
  const float r5 = SpawnFraction();
  const float sign = (ostrel::Xorshift::xor128_next() & 1) ? -1.0f : 1.0f;
  // Turns the cross by between half and one full circle, either way round, over its life.
  LerpRotationTo(b, rotation + sign * (kHealTwoPi - static_cast<float>(kEffectPi) * r5), EaseLinear);
  LerpAlphaTo(b, twinkle_alpha(m_alpha), EaseAbsSinFive);
}

void CHeal::SpawnBurstParticle() {
  const float r1 = SpawnFraction();
  const double duration = (0.5 + 0.3 * r1) * 2.2;
  const float r2 = SpawnFraction();
  const float s = (0.4f + 0.6f * r2) * m_size;
  const float rotation = random_angle();
  const float a = random_angle();
  const float r5 = SpawnFraction();
  const float r6 = SpawnFraction();
  const D3DXVECTOR3 top(m_position.x, m_position.y + 5 * m_radius, m_position.z);
  const BillboardDesc desc(rotation, top, s, s, m_clearColor, nullptr);
  CBillboard* b = AddTexturedBillboard("cross_00", new CBillboard(duration, desc, 5));
  if (!b) return;
  // Starts where the two strands meet, 5 * m_radius up, and flies up at 5 to 8 and outward at up
  // to 3 against a downward pull of 10.
  ThrowBallistic(b, D3DXVECTOR3(3 * r5 * std::cos(a), 5 + 3 * r6, 3 * r5 * std::sin(a)), D3DXVECTOR3(0, -10, 0),
                 EaseLinear);
  LerpAlphaTo(b, twinkle_alpha(m_alpha), EaseAbsSinFive);
}

bool CHeal::UpdateSparkles(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 0.05);
  // Half the helix's height of 5 * m_radius, so the sparkles surround its middle.
  const D3DXVECTOR3 centre = m_position + D3DXVECTOR3(0, 2.5f * m_radius, 0);
  for (std::uint64_t i = 0; i < n && m_sparklesDone < m_sparkleCount; ++i) {
    sparkle_pair(centre, 3 * m_radius, m_color, m_size);
    // Ends the effect together with the last pair instead of waiting for another tick; a count of
    // 3 gives three pairs, six sparkles in all.
    if (++m_sparklesDone >= m_sparkleCount) return false;
  }
  return true;
}

CSimpleHeal::CSimpleHeal(const D3DXVECTOR3& position, float size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0), m_position(position), m_size(size) {}

void CSimpleHeal::SetPosition(const D3DXVECTOR3* position) {
  CopyEffectPosition(m_position, position);
}

void CSimpleHeal::SetAlpha(int alpha) { m_stopped = alpha == 0 ? 1 : 0; }

bool CSimpleHeal::Update(double dt) {
  if (m_stopped) return false;
  const std::uint64_t crosses = EmissionCount(m_time, dt, 0.01);
  for (std::uint64_t i = 0; i < crosses; ++i) {
    const float a1 = random_angle();
    const float a2 = random_angle();
    const D3DXVECTOR3 d = DirectionFromAngles(a1, a2);
    const float rd = SpawnFraction();
    // Crosses appear 1.5 to 3.6 away from a point 4.5 above the position, then sink by 3 to 5
    // while they pulse.
    const D3DXVECTOR3 p = m_position + D3DXVECTOR3(0, 4.5f, 0) + d * (1.5f + 2.1f * rd);
    const float r1 = SpawnFraction();
    const double duration = (0.5 + 0.3 * r1) * 2.2;
    const float r2 = SpawnFraction();
    const float s = (0.4f + 0.6f * r2) * m_size;
    const float rotation = random_angle();
    const BillboardDesc desc(rotation, p, s, s, m_rgb, nullptr);
    CBillboard* b = AddTexturedBillboard("cross_00", new CBillboard(duration, desc, 5));
    if (!b) continue;
    const float fall = SpawnFraction();
    LerpPositionTo(b, D3DXVECTOR3(p.x, p.y - 3 - 2 * fall, p.z), EaseSquare);
    LerpAlphaTo(b, twinkle_alpha(m_alpha), EaseAbsSinFive);
  }
  const std::uint64_t pairs = EmissionCount(m_time, dt, 0.1);
  // The count caps the sparkle pairs alone; unlike in CHeal, reaching it does not end the effect,
  // which goes on dropping crosses until 0.4 s.
  for (std::uint64_t i = 0; i < pairs && m_sparklesDone < m_sparkleCount; ++i) {
    sparkle_pair(m_position + D3DXVECTOR3(0, 2.5f, 0), 3, m_rgb, m_size);
    ++m_sparklesDone;
  }
  return m_time < 0.4;
}

}  // namespace efEffect
