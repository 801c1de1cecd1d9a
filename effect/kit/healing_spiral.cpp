/*
 * Shows healing as small crosses that rise around a point, burst at the top and may be followed by
 * larger sparkles. CHealing sends its crosses up a double spiral, while CAreaHealing has a rise of
 * its own that scatters them over the disc. CPointCure is separate: rings spread around a point,
 * then a flash with sparks ends it. The effects count pieces from the time covered by each step
 * and register themselves on construction, so the presets at the end just create them with fixed
 * settings.
 */
#include "effect/kit/healing_spiral.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/falling_leaves.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kHealTurn = static_cast<float>(2 * kEffectPi);
constexpr float kHealHalfTurn = static_cast<float>(kEffectPi);
constexpr double kRiseTime = 7.0 / 15;
// The rise of 7/15 s holds 70 of these ticks, and a spiral tick makes two crosses.
constexpr double kSpiralTick = 1.0 / 150;

// Radii up to 3 leave the size factor as it is; beyond that it grows by a sixth per unit, so a
// radius of 9 doubles it.
float cross_size(float radius, float size_factor) { return (std::max(radius - 3, 0.0f) / 6 + 1) * size_factor; }

}  // namespace

namespace efEffect {

// The colour is split: the low 24 bits go to m_color and the top byte to m_alpha, so SetAlpha can
// change the strength alone. Crosses therefore start with alpha 0 and get their brightness from
// the alpha track.
CHealing::CHealing(const D3DXVECTOR3& position, float radius, float height, float size_factor, std::uint32_t color,
                   int sparkle_pairs, float big_sparkle_size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_radius(radius),
      m_height(height),
      m_crossSize(cross_size(radius, size_factor)),
      m_color(color & 0xFFFFFFu),
      m_alpha(static_cast<std::int32_t>(color >> 24)),
      m_sparklePairs(sparkle_pairs),
      m_bigSparkleSize(big_sparkle_size) {
  for (const char* name : {"cross_00", "cross_01", "circle_01"}) HoldEffectTexture(m_resources, name);
  RegisterEffect(this, 1);
  PlaySoundEffect("ef071", 100, 0);
}

// Null keeps the old position. A move affects pieces made later; crosses already in flight keep
// their own path.
void CHealing::SetPosition(const D3DXVECTOR3* position) {
  if (position) m_position = *position;
}

// An alpha of 0 ends the heal at its next Update.
void CHealing::SetAlpha(int alpha) { m_alpha = alpha; }

CBillboard* CHealing::TwinklingCross(const D3DXVECTOR3& at, float* rotation) {
  const double d = 2 * (0.5 + 0.3 * SpawnFraction());
  const float c = (0.4f + 0.6f * SpawnFraction()) * m_crossSize;
  const float rho = kHealTurn * SpawnFraction();
  // Hands out the starting rotation so that the caller can turn the cross onwards from it without
  // a jump.
  if (rotation) *rotation = rho;
  const BillboardDesc desc(rho, at, c, c, m_color, nullptr);
  CBillboard* b = AddTexturedBillboard("cross_00", new CBillboard(d, desc, 5));
  if (!b) return nullptr;
  b->m_timeScale = 1.5;
  const std::uint32_t x = ostrel::Xorshift::xor128_next();
  // The random 128 to 254 is scaled by the heal's alpha in whole numbers: at 200 the peak lies
  // between 100 and 199. Clamping at 0 keeps a negative alpha from wrapping to a huge unsigned
  // value.
  const float peak = static_cast<float>((128 + x % 127) * static_cast<std::uint32_t>(std::max(m_alpha, 0)) / 255);
  LerpAlphaTo(b, peak / 255.0f, EaseAbsSinFive);
  return b;
}

void CHealing::EmitRise(double dt) {
  const std::uint64_t ticks = EmissionCount(m_time, dt, kSpiralTick);
  for (std::uint64_t k = 0; k < ticks; ++k) {
    // Rebuilds the moment of each tick from the start of the step, so the crosses stay evenly
    // spaced along the spiral even when one step covers many ticks.
    const double t = (m_time - dt) + static_cast<double>(k) * kSpiralTick;
    // The clamp keeps f at 1 or below; without it a tick past the rise would pass a negative base
    // to the power below.
    const float f = static_cast<float>(std::min(t, kRiseTime) / kRiseTime);
    const float angle = 2 * kHealTurn * f;
    // The fourth root keeps the spiral wide until near the top: at half height the radius is still
    // 84 percent, at 15/16 of the height it is half.
    const float r = std::pow(1 - f, 0.25f) * m_radius;
    const D3DXVECTOR3 centre(m_position.x, m_position.y + f * m_height, m_position.z);
    const D3DXVECTOR3 arm(r * std::cos(angle), 0, r * std::sin(angle));
    // Two opposite points on the circle give the spiral its two arms.
    for (const D3DXVECTOR3& at : {centre - arm, centre + arm}) {
      float rho = 0;
      CBillboard* b = TwinklingCross(at, &rho);
      const float drop = SpawnFraction();
      const float turn = SpawnFraction();
      const float sense = (ostrel::Xorshift::xor128_next() & 1) ? -1.0f : 1.0f;
      if (!b) continue;
      LerpPositionTo(b, D3DXVECTOR3(at.x, at.y - (1 + drop), at.z), EaseSquare);
      // Turns the cross by between half and one full turn, in either direction.
      LerpRotationTo(b, rho + sense * (kHealTurn - kHealHalfTurn * turn), EaseLinear);
    }
  }
}

// Returns whether the heal goes on. The burst runs in the one step that crosses kRiseTime; the
// sparkle pairs follow on their own clock.
bool CHealing::BurstAndSparkles(double dt) {
  const D3DXVECTOR3 middle(m_position.x, m_position.y + 0.5f * m_height, m_position.z);
  if (m_time >= kRiseTime && m_time - dt < kRiseTime) {
    const D3DXVECTOR3 top(m_position.x, m_position.y + m_height, m_position.z);
    for (int i = 0; i < 32; ++i) {
      CBillboard* b = TwinklingCross(top, nullptr);
      const float a = kHealTurn * SpawnFraction();
      const float reach = SpawnFraction() * m_radius;
      const float up = 5 + 3 * SpawnFraction();
      if (b) ThrowBallistic(b, D3DXVECTOR3(reach * std::cos(a), up, reach * std::sin(a)), D3DXVECTOR3(0, -10, 0),
                            EaseLinear);
    }
    // The steps below need a positive pair count, so a heal without pairs stops here.
    if (m_sparklePairs <= 0) return false;
    if (m_bigSparkleSize > 0) {
      SpawnCrossSparkle(middle, m_color | 0xFF000000u, 0.8333, m_bigSparkleSize, kHealHalfTurn / 4, 0);
      PlaySoundEffect("ef112", 100, 0);
    } else {
      PlaySoundEffect("ef108", 100, 0);
    }
  }
  // Without sparkle pairs the heal ends with its burst, and ends all the
  // same when the step's start rounds past the burst's moment.
  if (m_sparklePairs <= 0) return m_time < kRiseTime;
  if (m_time < kRiseTime) return true;
  // This clock also serves as a flag: once it is no longer 0, Update stops calling EmitRise.
  m_sparkleClock += dt;
  const std::uint64_t pairs = EmissionCount(m_sparkleClock, dt, 0.05);
  for (std::uint64_t p = 0; p < pairs; ++p) {
    // Each pair is one smaller and one larger sparkle; at one pair per 0.05 s, six pairs take
    // about 0.3 s.
    for (float factor : {2.6f, 4.0f}) {
      const float a = kHealTurn * SpawnFraction();
      const float b = kHealTurn * SpawnFraction();
      const D3DXVECTOR3 d = DirectionFromAngles(a, b);
      const float reach = (0.7f + 0.8f * SpawnFraction()) * m_radius;
      const double life = (1 + 0.5 * RandomUnit()) / 1.5;
      const float size = factor * (0.8f + 0.4f * SpawnFraction()) * m_crossSize;
      SpawnCrossSparkle(middle + d * reach, m_color | 0xFF000000u, life, size, kHealHalfTurn / 4, 0);
    }
    // Leaves in the middle of the loop as soon as the count is reached, so a long step cannot make
    // too many pairs.
    if (++m_pairsMade >= m_sparklePairs) return false;
  }
  return true;
}

bool CHealing::Update(double dt) {
  if (m_alpha == 0) return false;
  // The rise comes before the burst, so the step that crosses kRiseTime still emits its last
  // crosses.
  if (m_sparkleClock == 0) EmitRise(dt);
  return BurstAndSparkles(dt);
}

CAreaHealing::CAreaHealing(const D3DXVECTOR3& position, float size_factor, float big_sparkle_size, float radius,
                           float height)
    : CHealing(position, radius, height, size_factor, 0xC86464C8, 6, big_sparkle_size) {}

void CAreaHealing::EmitRise(double dt) {
  // Skips steps that begin after the rise; one that begins before its end is emitted in full.
  if (m_time - dt >= kRiseTime) return;
  const std::int64_t ticks = TruncatedTicks(m_time, dt, kSpiralTick);
  // Two crosses per tick match the spiral's two arms. Their places are random, so no moment per
  // tick has to be worked out.
  for (std::int64_t k = 0; k < 2 * ticks; ++k) {
    const double d = (0.5 + 0.3 * SpawnFraction()) * 2;
    const float c = (0.4f + 0.6f * SpawnFraction()) * m_crossSize;
    const float rho = kHealTurn * SpawnFraction();
    const float a = kHealTurn * SpawnFraction();
    // The square root spreads the crosses evenly over the disc: a quarter of its area lies within
    // half the radius, and a fraction of 0.25 gives just that half.
    const float r = std::sqrt(SpawnFraction()) * m_radius;
    const float y0 = SpawnFraction() * 0.5f * m_height;
    const D3DXVECTOR3 at(m_position.x + r * std::cos(a), m_position.y + y0, m_position.z + r * std::sin(a));
    const BillboardDesc desc(rho, at, c, c, m_color, nullptr);
    CBillboard* b = AddTexturedBillboard("cross_00", new CBillboard(d, desc, 5));
    // All draws are made before the null check, so a cross that could not be made does not shift
    // the random values of the next ones.
    const float drop = SpawnFraction();
    const float turn = SpawnFraction();
    const std::uint32_t x = ostrel::Xorshift::xor128_next();
    const float sense = (ostrel::Xorshift::xor128_next() & 1) ? -1.0f : 1.0f;
    if (!b) continue;
    b->m_timeScale = 1.5;
    LerpPositionTo(b, D3DXVECTOR3(at.x, at.y - (1 + drop), at.z), EaseSquare);
    LerpRotationTo(b, rho + sense * (kHealTurn - kHealHalfTurn * turn), EaseLinear);
    const float peak = static_cast<float>((128 + x % 127) * static_cast<std::uint32_t>(std::max(m_alpha, 0)) / 255);
    LerpAlphaTo(b, peak / 255.0f, EaseAbsSinFive);
  }
}

CPointCure::CPointCure(const D3DXVECTOR3& position, float scale, std::uint32_t color, bool star, float star_size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_scale(scale),
      m_color(color),
      m_star(star ? 1 : 0),
      m_starSize(star_size) {
  RegisterEffect(this, 1);
  PlaySoundEffect("ef70z", 100, 0);
}

void CPointCure::SetPosition(const D3DXVECTOR3* position) {
  CopyEffectPosition(m_position, position);
}

void CPointCure::SetAlpha(int alpha) { m_color = WithAlpha(m_color, static_cast<std::uint32_t>(alpha)); }

bool CPointCure::Update(double dt) {
  // Tests the end of the step, so a step that ends at 0.3 s or later emits no rings.
  if (m_time < 0.3) {
    const std::uint64_t rings = EmissionCount(m_time, dt, 0.03);
    for (std::uint64_t i = 0; i < rings; ++i) {
      const float a = kHealTurn * SpawnFraction();
      const float b = kHealTurn * SpawnFraction();
      const BillboardDesc desc(0, m_position, 0, 0, m_color, nullptr);
      // Each ring gets a random facing, so together they suggest a sphere growing from the centre.
      CBillboard* ring = AddTexturedBillboard(
          "wind_00", new CPrimitive(desc, 5, 1, DirectionFromAngles(a, b), 0, 0.5));
      if (!ring) continue;
      LerpSizeTo(ring, 1.4f * m_scale, 1.4f * m_scale, EaseLinear);
      LerpRotationTo(ring, kHealTurn, EaseLinear);
      FadeAlpha(ring, 0.1f, 0.8f);
    }
  }
  // Until the step that crosses 0.4 s the effect just goes on; that step makes the flash and ends
  // it, so the flash cannot repeat.
  if (!(m_time >= 0.4 && m_time - dt < 0.4)) return true;
  // Sparks get half the colour's alpha: 200 becomes 100.
  const std::uint32_t spark_color = WithAlpha(m_color, (m_color >> 24) >> 1);
  for (int i = 0; i < 32; ++i) {
    const double life = 0.6 + 0.1 * SpawnFraction();
    const float h = (0.03f + 0.07f * SpawnFraction()) * m_scale;
    const BillboardDesc desc(0, m_position, h, h, spark_color, nullptr);
    CBillboard* spark = AddTexturedBillboard("ball_03", new CBillboard(life, desc, 5));
    const float a = kHealTurn * SpawnFraction();
    const float b = kHealTurn * SpawnFraction();
    const float reach = (1.5f - 0.8f * SpawnFraction()) * m_scale;
    if (!spark) continue;
    LerpPositionTo(spark, m_position + DirectionFromAngles(a, b) * reach, EaseSqrt);
    FadeAlpha(spark, 0.1f, 0.7f);
  }
  const float star = 2 * m_scale * m_starSize;
  // A star is two crosses, one turned by 45 degrees and one upright. Without it the break below
  // stops after the turned one.
  for (float rotation : {kHealHalfTurn / 4, 0.0f}) {
    const BillboardDesc desc(rotation, m_position, 0, 0, m_color | 0xFF000000u, nullptr);
    if (CBillboard* cross = AddTexturedBillboard("cross_01", new CBillboard(0.7, desc, 5))) {
      // Without the depth test, geometry in front does not hide the flash.
      cross->m_depthTest = 0;
      LerpSizeTo(cross, star, star, EaseSinHalf);
      FadeAlpha(cross, 0.1f, 0.6f);
    }
    if (!m_star) break;
  }
  if (m_star) {
    const BillboardDesc desc(0, m_position, 0, 0, m_color, nullptr);
    if (CBillboard* ring = AddTexturedBillboard("circle_30", new CBillboard(0.7, desc, 5))) {
      ring->m_depthTest = 0;
      const float size = 2.5f * m_scale * m_starSize;
      LerpSizeTo(ring, size, size, EaseSqrt);
      FadeAlpha(ring, 0, 0.7f);
    }
  }
  PlaySoundEffect(m_star ? "ef014" : "ef228", 100, 0.1);
  return false;
}

}  // namespace efEffect

void SpawnGroupHeal(const D3DXVECTOR3& position, float radius, float height) {
  // Zero sparkle pairs make this heal end with its burst.
  new efEffect::CHealing(position, radius, height, 0.9f, 0xC86464C8, 0, 0);
}

void SpawnGroupHealGold(const D3DXVECTOR3& position, float radius, float height) {
  new efEffect::CHealing(position, radius, height, 0.9f, 0xC8A050F0, 0, 0);
}

// The leaves of a heal: "leaf00" thrown up from the heal's top to fall back
// to its foot.
static void heal_leaves(const D3DXVECTOR3& position, float radius, float height) {
  // A negative height counts as 0, so the leaves never start below the level they fall back to.
  new efEffect::CSakura("leaf00", position + D3DXVECTOR3(0, std::max(height, 0.0f), 0), 0xD2FFFFFF, 1.4f * radius,
                        120, position.y, 2, true, 3.0, 0, 0.5f);
}

void SpawnGroupHealLeaves(const D3DXVECTOR3& position, float radius, float height) {
  SpawnGroupHeal(position, radius, height);
  heal_leaves(position, radius, height);
}

void SpawnAreaHeal(const D3DXVECTOR3& position, float radius, float height) {
  // Passes 1.2 radii as the size of the big sparkle, so a positive radius brings that sparkle and
  // its sound after the burst.
  new efEffect::CAreaHealing(position, 1.0f, 1.2f * radius, radius, height);
}

void SpawnAreaHealLeaves(const D3DXVECTOR3& position, float radius, float height) {
  SpawnAreaHeal(position, radius, height);
  heal_leaves(position, radius, height);
}

void SpawnGroupHealGlow(const D3DXVECTOR3& position, float radius, float height) {
  for (int i = 0; i < 40; ++i) {
    const float a = kHealTurn * TurnFraction();
    const float r = 1.3f * radius * std::sqrt(SpawnFraction());
    const D3DXVECTOR3 ground = position + D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
    // The glows start at 1.4 to 1.75 times the height and sink to the ground point below them.
    const float rise = (1.4f + 0.35f * SpawnFraction()) * height;
    const float w = 3 * radius * (0.02f + 0.02f * SpawnFraction());
    const BillboardDesc desc(0, ground + D3DXVECTOR3(0, rise, 0), w, w, 0xC8FFFFFF, nullptr);
    auto* glow = static_cast<CPrimitive*>(
        AddTexturedBillboard("ball_02", new CPrimitive(desc, 5, 1, D3DXVECTOR3(0, 1, 0), 0, 1.6)));
    if (!glow) continue;
    glow->m_faceCamera = 1;
    LerpPositionTo(glow, ground, EaseLinear);
    FadeAlpha(glow, 0.1f, 0.9f);
    // Each glow starts 0.02 s after the one before, the last 0.78 s late.
    glow->m_time = -0.02 * i;
  }
  for (int i = 0; i < 40; ++i) {
    const float k = i / 40.0f;
    const float a = kHealTurn * TurnFraction();
    const float r = 1.3f * radius * std::sqrt(SpawnFraction());
    const D3DXVECTOR3 ground = position + D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
    const float q = 1.4f + 0.35f * SpawnFraction();
    // Later sparkles sit lower: the factor before q is 0.8 to 1.2 for the first and about 0.2 to
    // 0.6 for the last, so they follow the sinking glows.
    const float y = (0.4f * SpawnFraction() - 0.2f + 1 - 0.6f * k) * q * height;
    const float z = (0.15f + 0.15f * SpawnFraction()) * radius;
    const BillboardDesc desc(kHealHalfTurn / 4, ground + D3DXVECTOR3(0, y, 0), z, z, 0xFFFFFFFF, nullptr);
    CBillboard* sparkle = AddTexturedBillboard("cross_01", new CBillboard(0.3, desc, 5));
    if (!sparkle) continue;
    FadeAlpha(sparkle, 0.4f, 0.6f);
    sparkle->m_depthTest = 0;
    sparkle->m_time = -0.02 * i;
  }
  auto* heal = new efEffect::CHealing(position, radius, height, 0.9f, 0xC8A050F0, 0, 0);
  // Set after construction, this holds back the crosses by 0.3 s; the heal's sound has already
  // been started by the constructor.
  heal->m_time = -0.3;
}
