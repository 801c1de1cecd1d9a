/*
 * Plays a thrown ball of fire as a chain of independent effects. The strike function lays the
 * flash, the smoke and the ball at once, and also creates the pillars straight away with a
 * negative time that holds them back until the ball is due. Ball and pillars never signal each
 * other: they agree only because both are given the same duration.
 */
#include "effect/status/fireball.h"

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/explosion.h"
#include "effect/kit/fire_bottles.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kFireballTwoPi = static_cast<float>(2 * kEffectPi);

D3DXVECTOR3 unit_or_zero(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

D3DXVECTOR3 random_turn() {
  // Separate statements fix the order of the two random draws, which the order of evaluating
  // function arguments would not.
  const float azimuth = kFireballTwoPi * SpawnFraction();
  const float elevation = kFireballTwoPi * SpawnFraction();
  return DirectionFromAngles(azimuth, elevation);
}

}  // namespace

namespace efEffect {

CFireball::CFireball(const D3DXVECTOR3& start, const D3DXVECTOR3& target, std::uint32_t color, float size,
                     double duration)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_duration(duration),
      m_start(start),
      m_target(target),
      m_size(size),
      m_color(color) {
  RegisterEffect(this, 1);
  // The cast relies on getting back the same CBBAfter that was passed in. The head flies on its
  // own linear position track over the same duration that Update uses for the puffs, so the two
  // stay together without sharing a pointer.
  auto* ball = static_cast<CBBAfter*>(
      AddTexturedBillboard("smoke", new CBBAfter(duration, BillboardDesc(0, start, size, size, color, nullptr), 5)));
  if (ball) {
    LerpPositionTo(ball, target, EaseLinear);
    LerpSizeTo(ball, 0, 0, EaseLinear);
    FadeAlpha(ball, 0.1f, 1.0f);
    ball->m_afterInterval = 0.033;
    ball->m_afterDuration = 0.3;
  }
  PlaySoundEffect("ef064", 100, 0);
  PlaySoundEffect("ef063", 100, 0);
}

bool CFireball::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 0.025);
  for (std::uint64_t i = 0; i < n; ++i) {
    // m_time already includes dt, so m_time - dt is where this step began. Puffs are spread from
    // there along the path instead of piling up at one point in a slow frame: with a duration of
    // 0.5, a time of 0.2 and a dt of 0.1, they sit at fractions 0.2, 0.25, 0.3 and so on.
    const float f = static_cast<float>((m_time - dt + 0.025 * static_cast<double>(i)) / m_duration);
    const D3DXVECTOR3 at = m_start + (m_target - m_start) * f;
    SpawnSmokeDrift(at, m_size * (0.7f + 0.1f * SpawnFraction()), m_color, nullptr, 0.4);
  }
  return m_duration > m_time;
}

}  // namespace efEffect

const FireballColors& FireballColorSet(int variant) {
  static constexpr FireballColors kSets[5] = {{0xC86432, 0xC83232, 0xC8C85032, 0xA0C85032, 0xC8F0321F},
                                              {0x969632, 0xC86432, 0x96969632, 0x78969632, 0xC8FFD700},
                                              {0xC86496, 0x643296, 0x96C86496, 0x78C86496, 0xC8C86496},
                                              {0x6464C8, 0x3232C8, 0x966464C8, 0x786464C8, 0xC81F32F0},
                                              {0xFFFFFF, 0xFFFFFF, 0x96FFFFFF, 0x78FFFFFF, 0xC8FFFFFF}};
  // The row must lie in 0 to 4. The table is static, so the returned reference stays valid for the
  // caller.
  return kSets[VariantColorRow(variant)];
}

void SpawnFireballStrike(const D3DXVECTOR3& position, const D3DXVECTOR3& target, float size, int variant,
                         double duration) {
  // A flight that is no time at all arrives at once rather than erupting
  // before the throw.
  const double d = duration > 0 ? duration : 0;
  const FireballColors& set = FireballColorSet(variant);
  const float s = size;
  SpawnShineFlash(position, set.flash_end, 2 * s, set.flash_start, 0.5, 0);
  // Three parts aim to one part chance bends the direction by at most about 19 degrees. This
  // shared lean is drawn once, then each puff below is bent again by the same rule and given a
  // speed of 2 to 3.
  const D3DXVECTOR3 e = unit_or_zero(3 * unit_or_zero(target - position) + random_turn());
  for (int i = 0; i < 8; ++i) {
    const D3DXVECTOR3 turn = random_turn();
    const D3DXVECTOR3 drift = unit_or_zero(3 * e + turn) * (2 + SpawnFraction());
    SpawnSmokeDrift(position, (0.3f + 0.1f * SpawnFraction()) * s, set.smoke, &drift, 0.4);
  }
  new efEffect::CFireball(position, target, set.smoke, s, d);
  for (int n = 0; n < 3; ++n) {
    const float pillar = n == 0 ? s / 3 * 4 : s;
    const int sparks = n == 0 ? 18 : 0;
    const D3DXVECTOR3 along(0, 0, 7.0f * static_cast<float>(n));
    // For n = 0 both points are the target itself, so the break below keeps the middle pillar from
    // being made twice. The next rounds add pairs at 7 and 14 units, giving 1 + 2 + 2 pillars; at
    // size 3 the middle one is 4 and the others 3.
    for (const D3DXVECTOR3& at : {target + along, target - along}) {
      auto* fire = new efEffect::CFire(at, pillar, pillar, 0.5f, 12.0f, sparks, set.pillar, set.spark, false, 0.03,
                                       1.6);
      // With a flight of 0.5 s the middle pillar starts at 0.5 s and the pairs at 0.65 s and 0.8
      // s.
      fire->m_time = -(d + 0.15 * n);
      if (n == 0) break;
    }
  }
  for (const char* name : {"ef063", "ef064", "ef704", "ef703"}) PlaySoundEffect(name, 100, d);
}

void SpawnFireballStrikeRed(const D3DXVECTOR3& position, const D3DXVECTOR3& target, double duration) {
  SpawnFireballStrike(position, target, 3, 1, duration);
}

void SpawnFireballStrikeBlue(const D3DXVECTOR3& position, const D3DXVECTOR3& target, double duration) {
  SpawnFireballStrike(position, target, 3, 7, duration);
}
