/*
 * Plays a storm of fire from one timed effect that keeps spawning short-lived pieces. The first
 * update starts the shock rings and the sounds. That update and the later ones turn elapsed time
 * into counts of flame rings, smoke puffs and ember bursts. The counters m_rings and m_bursts
 * carry over between updates, so a long step catches up without passing the limits. The storm's
 * size comes from the scale fixed at construction, and its colours from one of two tables.
 */
#include "effect/kit/fire_storm.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/tornado_ring.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kStormPi = static_cast<float>(kEffectPi);

// Colours carry their alpha in the top byte, except ember_rgb, whose top byte must stay 0 because
// each ember's own alpha is or-ed into it.
struct StormColors {
  std::uint32_t ring_inner, ring_outer, flame1, flame2, flame3, smoke, glow, ember_rgb;
};
constexpr StormColors kWarm{0xC8C86432, 0xC8C83232, 0x46C86432, 0x55C85032,
                            0x64C83232, 0x64C85032, 0x64C86432, 0xC86432};
constexpr StormColors kCold{0xC86464C8, 0xC83232C8, 0x466464C8, 0x555FBEFF,
                            0x643232C8, 0x645FBEFF, 0x646464C8, 0x6464C8};

const StormColors& colors_of(bool cold) { return cold ? kCold : kWarm; }

}  // namespace

efEffect::CFireStorm* SpawnFireStorm(const EffectRequest& request) {
  // A request scale of 7 gives a storm of scale 1: radius 6, height 12 and 36 steps of flame
  // rings.
  return new efEffect::CFireStorm(request.position, false, request.scale / 7);
}

CBillboard* SpawnStretchSmoke(const D3DXVECTOR3& position, std::uint32_t color, double duration, float width,
                              float rise, float height_factor) {
  const float s = (0.4f + 0.20000002f * SpawnFraction()) * width;
  auto* b = AddTexturedBillboard("smoke_00", new CBillboard(duration, BillboardDesc(0, position, s, s, color,
                                                                                     nullptr), 5));
  if (!b) return nullptr;
  LerpPositionTo(b, position + D3DXVECTOR3(0, rise, 0), EaseLinear);
  // Grows to 2.4 times the starting width, and to height_factor times that in height; with s = 1
  // and a factor of 4 the puff ends 2.4 wide and 9.6 tall.
  LerpSizeTo(b, 2.4f * s, 2.4f * s * height_factor, EaseLinear);
  FadeAlpha(b, 0.2f, 0.6f);
  return b;
}

void SpawnEmberBurst(const D3DXVECTOR3& position, bool cold, float glow_width, float reach, double duration) {
  const StormColors& c = colors_of(cold);
  // The glow starts 2 * glow_width wide with no height and tracks to no width at height `reach`,
  // so it narrows as it shoots up.
  PieceTrack shoot{kTrackSize, LerpVec2, EaseSqrtSqrt, {0, reach}};
  BillboardDesc glow(0, position, 2 * glow_width, 0, c.glow, nullptr);
  glow.offset[1] = 1;
  BuildBillboardPiece({"ball_05", 5, duration, {shoot}, true, 0.0f, 0.7f}, glow);
  for (int i = 0; i < 8; ++i) {
    const float z = (0.1f + 0.4f * SpawnFraction()) * glow_width;
    // The remainder is below 115, so the alpha runs from 140 to 254 and fits the top byte.
    const std::uint32_t alpha = 140 + ostrel::Xorshift::xor128_next() % 115;
    const double life = 0.8 + 0.4 * RandomUnit();
    const float b = 2 * kStormPi * SpawnFraction();
    const float a = 2 * kStormPi * SpawnFraction();
    const D3DXVECTOR3 v = DirectionFromAngles(a, b);
    const float sp = 5 - 4 * SpawnFraction();
    const float q = (1 + SpawnFraction()) * reach / 18;
    // Speeds scale with the reach: at 18 the base upward speed is 20 to 40, at 9 it is half that,
    // while the pull of -30 stays the same.
    const float up = (20 + 20 * SpawnFraction()) * reach / 18;
    PieceTrack fly{kTrackPosition, BallisticVec3, EaseLinear, {sp * v.x * q, up + sp * v.y, sp * v.z * q}, {0, -30, 0}};
    BuildBillboardPiece({"ball_02", 5, life, {fly}, true, 0.0f, 0.7f},
                        BillboardDesc(0, position, z, z, alpha << 24 | c.ember_rgb, nullptr));
  }
}

namespace efEffect {

CFireStorm::CFireStorm(const D3DXVECTOR3& position, bool cold, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_position(position),
      m_scale(scale),
      m_radius(6 * scale),
      m_height(12 * scale),
      // A scale that is not a number, or beyond any caller's, makes no spiral
      // rather than an endless one.
      m_ringTotal(std::isfinite(scale) ? static_cast<int>(std::fmin(3 * 12 * scale, 100000.0f)) : 0),
      m_cold(cold) {
  // A negative scale counts as no spiral; smoke and bursts still run for the remaining 0.4 s.
  if (m_ringTotal < 0) m_ringTotal = 0;
  RegisterEffect(this, 1);
}

bool CFireStorm::Update(double dt) {
  const StormColors& c = colors_of(m_cold);
  const D3DXVECTOR3& p = m_position;
  const float r = m_radius, h = m_height;
  const double t = m_time;
  if (!m_started) {
    m_started = true;
    // Clocks of 0, -0.1 and -0.2 s make the three rings start one after the other.
    for (int i = 0; i < 3; ++i)
      if (CEffect* ring = SpawnRingWave(p, c.ring_inner, 15 * m_scale, c.ring_outer, 1.0f, 0.4)) ring->m_time = -0.1 * i;
    for (const char* name : {"ef077", "ef933", "ef803", "ef063", "ef064", "ef072"}) PlaySoundEffect(name, 100, 0);
  }
  if (m_rings < m_ringTotal) {
    // Five steps every 0.02 s: 36 steps take about 0.15 s.
    const std::uint64_t steps = 5 * EmissionCount(t, dt, 0.02);
    for (std::uint64_t k = 0; k < steps && m_rings < m_ringTotal; ++k) {
      // The division is reached only with a positive total. Step 18 of 36 gives f = 0.5: half the
      // height and one of the two full turns.
      const float f = static_cast<float>(m_rings) / static_cast<float>(m_ringTotal);
      const float w = r * (0.9f + 0.20000005f * SpawnFraction()) * 0.5f;
      const float q = 4 * kStormPi * f;
      const D3DXVECTOR3 at = p + D3DXVECTOR3(0, h * f, 0);
      // Three rings share a place but live a third, two thirds and all of v, so the colour there
      // shifts from flame1 towards flame3 as the shorter ones die.
      const double v = 0.7 + 0.19999999 * SpawnFraction();
      SpawnTornadoRing(at, c.flame1, w, 2 * w, r / 20, q, 5, 0.33 * v);
      SpawnTornadoRing(at, c.flame2, w, 2 * w, r / 20, q, 5, 0.66 * v);
      SpawnTornadoRing(at, c.flame3, w, 2 * w, r / 20, q, 5, v);
      ++m_rings;
    }
  }
  // Smoke is not tied to the ring count and goes on until the storm ends.
  for (std::uint64_t k = 3 * EmissionCount(t, dt, 0.02); k > 0; --k) {
    const float s = (0.4f + 0.09999999f * SpawnFraction()) * r;
    const float a = 2 * kStormPi * SpawnFraction();
    const float q = (s / 2) * (1 + SpawnFraction());
    SpawnStretchSmoke(p + D3DXVECTOR3(q * std::cos(a), 0, q * std::sin(a)), c.smoke, 0.4, s / 3, h, 4.0f);
  }
  if (m_bursts < 6) {
    for (std::uint64_t k = EmissionCount(t, dt, 0.1); k > 0 && m_bursts < 6; --k) {
      const float x = 2 * r;
      const float w1 = (0.2f + 0.2f * SpawnFraction()) * x;
      const float w2 = (0.4f + 0.4f * SpawnFraction()) * x;
      const float a = 2 * kStormPi * SpawnFraction();
      // Bursts stand between 1 and 1.4 radii from the axis, outside the smoke, which starts within
      // half a radius.
      const float q = r + 0.4f * r * SpawnFraction();
      SpawnEmberBurst(p + D3DXVECTOR3(q * std::cos(a), 0, q * std::sin(a)), m_cold, w1, w2, 1.0);
      ++m_bursts;
    }
  }
  // Each ring step adds 0.004 s, so 36 steps end the storm at 0.544 s. The test comes last, so the
  // final update still emits.
  return t < 0.4 + m_ringTotal * 0.02 / 5;
}

}  // namespace efEffect
