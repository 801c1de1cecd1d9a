/*
 * Starts most of a ground slam in the constructor: the ring, the explosion, the balls and the
 * sounds. Update adds the streak fountain for sizes from 2.5 up and then keeps the effect alive
 * until 0.5 s. SpawnUpperHitBalls keeps no state and needs no CDownHitEx, so other hits can call
 * it directly.
 */
#include "effect/kit/down_hit.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kDownTwoPi = static_cast<float>(2 * kEffectPi);

}  // namespace

void SpawnUpperHitBalls(const D3DXVECTOR3& position, float radius, float unit, std::uint32_t rgb, float side,
                        float rise) {
  for (int i = 0; i < 24; ++i) {
    const float a = kDownTwoPi * TurnFraction();
    // The distance is drawn evenly along the radius, not over the area, so the balls start denser
    // towards the centre.
    const float r = SpawnFraction() * radius;
    const D3DXVECTOR3 start = position + D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
    const float k = (0.15f + 0.35f * SpawnFraction()) * unit;
    const std::uint32_t alpha = 140 + ostrel::Xorshift::xor128_next() % 115;
    const double life = 0.8 + 0.4 * RandomUnit();
    // The mask drops any alpha the caller left in rgb, which would otherwise mix with the random
    // one.
    const BillboardDesc desc(0, start, k, k, alpha << 24 | (rgb & 0xFFFFFFu), nullptr);
    CBillboard* ball = AddTexturedBillboard("ball_02", new CBillboard(life, desc, 5));
    if (!ball) continue;
    const float b = kDownTwoPi * TurnFraction();
    const float c = kDownTwoPi * TurnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(c, b);
    const float m = 1.8f - 1.4f * SpawnFraction();
    const float q = (1 + SpawnFraction()) * unit;
    const float up = (7 + 7 * SpawnFraction()) * unit;
    // unit enters the upward throw twice, once in up and once here: at unit 0.5 and rise 1, up is
    // 3.5 to 7 and adds 1.75 to 3.5 to the velocity. side is multiplied by it once.
    const D3DXVECTOR3 velocity((side + m * d.x * q) * unit, (rise * up + m * d.y) * unit, m * d.z * q * unit);
    ThrowBallistic(ball, velocity, D3DXVECTOR3(0, -15 * unit, 0), EaseLinear);
    FadeAlpha(ball, 0, 0.7f);
  }
}

namespace efEffect {

CDownHitEx::CDownHitEx(const D3DXVECTOR3& position, float size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_position(position), m_size(size) {
  const float k = size;
  SpawnRingWave(position, 0xA06464C8, 13 * k, 0xC8C85032, 1.0f, 0.9);
  new CExplode(position + D3DXVECTOR3(0, 0.7f * k, 0), 1.6f * 1.4f * k, false, 0xC85032, 0xFFFFFFFF, true, 1.0,
               1.4f * k, 0);
  SpawnUpperHitBalls(position, k, k / 2, 0xC86432, 0, 1);
  for (const char* name : {"ef073", "ef060", "ef061"}) PlaySoundEffect(name, 100, 0);
  if (k >= 2.5f) {
    PlaySoundEffect("ef803", 100, 0);
    PlaySoundEffect("ef078b", 100, 0);
  }
}

bool CDownHitEx::Update(double dt) {
  const float k = m_size;
  // Written as a negated test so that a NaN size, which fails every comparison, ends the effect
  // too.
  if (!(k >= 2.5f)) return false;
  const double t = m_time;
  // t - dt is the start of the step, so a step that begins before 0.25 s still emits its whole
  // count.
  if (t - dt < 0.25) {
    for (std::uint64_t n = EmissionCount(t, dt, 0.01); n > 0; --n) {
      const float s = 0.7f * k;
      const double life = 0.4 + 0.1 * RandomUnit();
      const float l0 = (1.6f + 0.99999988f * SpawnFraction()) * 1.6f;
      const float v = SpawnFraction();
      // Squaring v favours short streaks: v = 0.5 gives a factor of 0.525, where v itself would
      // give 0.6.
      const float length = (0.45f + 0.3f * v * v) * l0 * s;
      const float width = (0.01f + 0.09f * SpawnFraction()) * length;
      const std::uint32_t j = ostrel::Xorshift::xor128_next() % 80;
      const float travel = (3 + 3 * SpawnFraction()) * l0;
      const float b = kDownTwoPi * TurnFraction();
      const D3DXVECTOR3 start = m_position + k * D3DXVECTOR3(std::cos(b), 0, std::sin(b));
      // The sideways part has length 1 against 5 to 10 upwards, so the streaks lean outwards by
      // about 11 down to 6 degrees.
      D3DXVECTOR3 up(std::cos(b), 5 + 5 * SpawnFraction(), std::sin(b));
      D3DXVec3Normalize(&up, &up);
      SpawnMovingGlow(start, (160 + j) << 24 | 0xC84146u, width, length, up, travel, life);
    }
  }
  return t < 0.5;
}

}  // namespace efEffect
