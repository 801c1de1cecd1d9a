/*
 * Composes floor bursts from separate billboards and flat primitives, each given its own motion
 * and fade and then stamped with a common depth flag and start time. One core makes the pieces
 * that the magic circle and the lava splash have in common, and each caller adds or leaves out the
 * rest. The diamond repeats the burst over a grid with staggered start times, and the strike sets
 * a diamond off with a hit and sounds.
 */
#include "effect/kit/magic_circle.h"

#include <cstdint>
#include <cstdlib>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/rotate_hit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kCircleTwoPi = static_cast<float>(2 * kEffectPi);
constexpr int kBurstSparks = 8;

// What every piece of a burst shares: the depth flag and the start time.
void mark_piece(CBillboard* b, bool depth_test, double start_time) {
  // A spark whose billboard could not be added arrives here as null; it is skipped and the rest of
  // the burst still appears.
  if (!b) return;
  b->m_depthTest = depth_test ? 1 : 0;
  b->m_time = start_time;
}

CBillboard* spawn_spark(const D3DXVECTOR3& position, float size, float spread) {
  const float e = (0.1f + 0.4f * SpawnFraction()) * size;
  // The remainder is 0 to 114, so alpha runs from 140 to 254 and fits the top byte when shifted.
  const std::uint32_t alpha = 140 + ostrel::Xorshift::xor128_next() % 115;
  const double life = 0.8 + 0.4 * RandomUnit();
  const BillboardDesc desc(0, position, e, e, alpha << 24 | 0xC86432u, nullptr);
  CBillboard* b = AddTexturedBillboard("ball_02", new CBillboard(life, desc, 5));
  if (!b) return nullptr;
  // Separate statements fix the order of the two random draws; as arguments of one call their
  // order would be unspecified.
  const float r2 = SpawnFraction();
  const float r3 = SpawnFraction();
  const D3DXVECTOR3 d = DirectionFromAngles(kCircleTwoPi * r3, kCircleTwoPi * r2);
  const float k = 5 - 4 * SpawnFraction();
  const float m = (1 + SpawnFraction()) * spread / 18;
  // The launch speed follows the spread: at 18 the factor is 1, at 9 it halves. The k * d.y term
  // added to it below does not scale.
  const float up = (20 + 20 * SpawnFraction()) * spread / 18;
  ThrowBallistic(b, D3DXVECTOR3(k * d.x * m, up + k * d.y, k * d.z * m), D3DXVECTOR3(0, -10, 0), EaseLinear);
  FadeAlpha(b, 0, 0.7f);
  return b;
}

// The pillar, the disc and the sparks a burst and a lava splash share.
void spawn_burst_core(const D3DXVECTOR3& position, bool depth_test, float size, float spread, double life,
                      double start_time, bool sparks) {
  BillboardDesc pillar_desc(0, position, 2 * size, 0, 0x64C86432, nullptr);
  pillar_desc.offset[1] = 1;  // grows upward from the spot
  CBillboard* pillar = AddTexturedBillboard("ball_05", new CBillboard(life, pillar_desc, 5));
  if (pillar) {
    LerpSizeTo(pillar, 0, spread, EaseSqrtSqrt);
    FadeAlpha(pillar, 0, 0.7f);
  }
  mark_piece(pillar, depth_test, start_time);
  // The disc outlasts the pillar by a fifth: a life of 0.3 s gives it 0.36 s.
  mark_piece(SpawnTexturedPrimitive("circle_02", position, life * 1.2, size * 1.7f, 0xFFC89664, 5), depth_test,
             start_time);
  if (sparks)
    for (int i = 0; i < kBurstSparks; ++i) mark_piece(spawn_spark(position, size, spread), depth_test, start_time);
}

}  // namespace

bool SpawnMagicCircleBurst(const D3DXVECTOR3& position, bool depth_test, float size, float spread, double life,
                           double start_time) {
  spawn_burst_core(position, depth_test, size, spread, life, start_time, true);
  mark_piece(SpawnTexturedPrimitive("circle_04", position, life * 1.1, size * 1.2f, 0x64C89664, 5), depth_test,
             start_time);
  return true;
}

void SpawnLavaBurst(const D3DXVECTOR3& position, bool no_drops, float width, float height, double life,
                    bool depth_test) {
  // The core doubles its size for the pillar, so halving here keeps the given width: 6 becomes
  // size 3, a pillar 6 wide.
  spawn_burst_core(position, depth_test, width / 2, height, life, 0, !no_drops);
}

void SpawnMagicCircleDiamond(const D3DXVECTOR3& position, int rings, float scale, double delay) {
  const float u = scale / 10;
  // With 0 rings k is -1, and a loop from 1 up to -1 makes no pass.
  const int k = rings - 1;
  for (int r = -k; r <= k; ++r)
    for (int c = -k; c <= k; ++c) {
      if (std::abs(r) + std::abs(c) > k) continue;
      // Rows of negative r get a positive start time unless the delay covers it: with three rings
      // and no delay, row -2 begins 0.04 s into its life and row 2 waits 0.04 s.
      SpawnMagicCircleBurst(position + D3DXVECTOR3(5 * u * c, 0, 5 * u * r), false, 4 * u, 8 * u, 0.3,
                            -(0.02 * r + delay));
    }
}

void SpawnMagicCircleStrike(const D3DXVECTOR3& position, float scale) {
  SpawnMagicCircleDiamond(position, 3, scale, 0);
  new efEffect::CRotateHit(position, 1.2f * scale, 0xC8C85032, 0.3);
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) PlaySoundEffect(name, 100, 0);
}
