/*
 * Starts the two blossom moves by spawning all their pieces in one call, with the timing carried
 * by delays and negative start ages. The storm stacks its blossom columns over one spot, while the
 * slashes are scattered on a circle round the target. SakuraSlashColor gives each slash its bright
 * colour, from which the dim one is derived.
 */
#include "effect/status/sakura_strikes.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/falling_leaves.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/rotate_blow.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSakuraTwoPi = static_cast<float>(2 * kEffectPi);

}  // namespace

std::uint32_t SakuraSlashColor(int slash) {
  // The mask keeps the index within 0 to 3 for any number: slash 23 gives 3, the last colour.
  static constexpr std::uint32_t kBright[4] = {0xF0C86496, 0xF0643296, 0xF0C83232, 0xF0FFFFFF};
  return kBright[slash & 3];
}

void SpawnSakuraStorm(const D3DXVECTOR3& position) {
  const D3DXVECTOR3& p = position;
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", p, 0.4, 22.5f, 0x64C86496, nullptr))
      ring->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", p, 0.4, 45, 0x64FFFFFF, nullptr);
  new efEffect::CRotateBlow(p, false, 0.9, 2, 6);
  // Each column is 0.9 higher and 0.07 s later than the one before, so the last starts 6.3 above
  // the position at 0.49 s. The height - 6 argument rises with it.
  for (int i = 0; i < 8; ++i) {
    const float height = p.y + 0.9f * static_cast<float>(i);
    new efEffect::CSakura("sakura", D3DXVECTOR3(p.x, height, p.z), 0xF0C86496, 14.4f, 40, height - 6, 5, false, 1.5,
                          0.07 * i, 0.3996f);
  }
  for (const char* name : {"ef909", "ef933", "ef044", "ef703", "ef061", "ef810"}) PlaySoundEffect(name, 100, 0);
  PlaySoundEffect("ef810", 100, 0.3);
}

void SpawnSakuraSlashes(const D3DXVECTOR3& position) {
  for (int i = 0; i < 24; ++i) {
    const double delay = 0.03 * i;
    const float theta = kSakuraTwoPi * SpawnFraction();
    // A random point on a circle of radius 11.2, raised by 5.6; the pieces of one slash are all
    // placed from it.
    const D3DXVECTOR3 q = position + D3DXVECTOR3(11.2f * std::cos(theta), 5.6f, 11.2f * std::sin(theta));
    const std::uint32_t bright = SakuraSlashColor(i);
    const std::uint32_t dim = WithAlpha(bright, 0x96);
    for (int j = 0; j < 2; ++j) {
      CBillboard* star =
          AddTexturedBillboard("hit1", new CBillboard(0.2, BillboardDesc(0, q, 0, 0, bright, nullptr), 5));
      if (!star) continue;
      LerpSizeTo(star, 16, 16, EaseSqrt);
      FadeAlpha(star, 0, 0.7f);
      star->m_depthTest = 0;
      // The second star follows the first by 0.05 s, on top of the slash's own delay.
      star->m_time = -(delay + 0.05 * j);
    }
    SpawnHitStreaksToward(q, 0xC8C86432, 0.1f, 8, 1.0, delay);
    SpawnHitStreaksAlong(q, dim, 6.4f, 16, 0.7f, 0.8, delay);
    auto* slash = new efEffect::CKnifeSkill(q, 60, dim, kSakuraTwoPi * SpawnFraction(), 0.7f);
    // The delay is not among the constructor's arguments here, so it is set as a negative age; the
    // blossoms below take theirs as an argument.
    slash->m_time = -delay;
    new efEffect::CSakura("sakura", q + D3DXVECTOR3(0, 1.6f, 0), bright, 16, 20, q.y - 8, 5, false, 2.0, delay, 0.4f);
    PlaySoundEffect("ef908", 100, delay);
  }
}
