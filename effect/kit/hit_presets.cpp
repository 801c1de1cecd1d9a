/*
 * Builds hit pictures from the kit's shared spawn helpers: the caller gives place and size, the
 * code fixes colours and counts. The ring presets and the impact flash lay down a flare or streak
 * picture first, then send their rings through one local helper. The scatter and smoke functions
 * loop over twenty randomly varied pieces instead. Only the combo is handed back to the caller.
 */
#include "effect/kit/hit_presets.h"

#include <cstdint>

#include "core/util/helpers.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/kit/combo.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/factory_kit.h"
#include "effect/kit/palette_table.h"
#include "effect/kit/rising_smoke.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr std::uint32_t kPresetBlue = 0xC85A5AE6u;
constexpr std::uint32_t kPresetFlame = 0xDCC85032u;

void preset_ring_pairs(const D3DXVECTOR3& position, std::uint32_t color, float size, int pairs) {
  SpawnHitRing(position, color, size, pairs, 1.0f, 0);
}

}  // namespace

void SpawnHitFlareRing(const D3DXVECTOR3& position, float size, float rotation) {
  SpawnHitFlare(position, 0x8C5A5AE6, size, rotation, kPresetBlue, 1.0f, true, 0);
  SpawnBallStreaks(position, 0x8C6464C8, 0.15f, 0.8f * size, 4, 0.6, 0);
  preset_ring_pairs(position, kPresetBlue, size, 1);
}

void SpawnStandardHitRing(const D3DXVECTOR3& position, float size, float rotation) {
  SpawnStandardHit(position, size, rotation);
  preset_ring_pairs(position, kPresetBlue, size, 2);
}

void SpawnFlameHitFlareRing(const D3DXVECTOR3& position, float size, float rotation) {
  SpawnOrangeFlareHit(position, size, rotation);
  preset_ring_pairs(position, kPresetFlame, size, 1);
}

void SpawnFlameHitRing(const D3DXVECTOR3& position, float size, float rotation) {
  SpawnOrangeFlareHitLong(position, size, rotation);
  preset_ring_pairs(position, kPresetFlame, size, 2);
}

void SpawnImpactFlash(const D3DXVECTOR3& position, float size) {
  SpawnStreakFlashPair(position, size);
  preset_ring_pairs(position, 0xF0C85032, size, 1);
}

efEffect::CCombo* SpawnColoredCombo(const D3DXVECTOR3& position, int variant, float size) {
  // Row 0 is the grey that other variants fall back to, so variant 1 takes the second row,
  // 0x64C85050 with 0x78C83232.
  static constexpr PaletteTable<2, 7> kPairs = {{
      {0x46A0A0A0, 0x54808080}, {0x64C85050, 0x78C83232}, {0x646464C8, 0x783232C8}, {0x5064FA14, 0x60145014},
      {0x64969632, 0x783C3C14}, {0x78643296, 0x9028143C}, {0x64C86432, 0x78502814}, {0x646464C8, 0x783232C8},
  }};
  // Effects pick their group from this flag while they are constructed, so it is raised before the
  // new and cleared right after; otherwise later effects would join group 2 too.
  EffectSpawnGroup2 = 1;
  auto* combo = new efEffect::CCombo(position, kPairs.At(variant, 0), kPairs.At(variant, 1), true, 5, size);
  EffectSpawnGroup2 = 0;
  return combo;
}

void SpawnBallScatter(const D3DXVECTOR3& position, float size) {
  constexpr float kTwoPi = static_cast<float>(2 * kEffectPi);
  for (int i = 0; i < 20; ++i) {
    // The width ignores size: a fraction of 0.5 gives 0.35 for the first ten balls and 0.175 for
    // the rest.
    const float w = (1.4f + 0.7f * SpawnFraction()) * 0.2f * (i < 10 ? 1.0f : 0.5f);
    const BillboardDesc desc(0, position, w, w, 0xA0C85032, nullptr);
    CBillboard* b = AddTexturedBillboard("ball_02", new CBillboard(0.49, desc, 5));
    if (!b) continue;
    b->m_depthTest = 0;
    const float a = kTwoPi * SpawnFraction();
    const float elevation = kTwoPi * SpawnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(a, elevation);
    // The ball starts on the point and ends this far away, so it travels outwards; the minus only
    // mirrors a direction that is random anyway. Size 1 and a fraction of 0.5 give -2.1.
    const float reach = -(1.2f + 0.6f * SpawnFraction()) * 1.4f * size;
    LerpPositionTo(b, position + d * reach, EaseSqrt);
    FadeAlpha(b, 0, 0.9f);
    b->m_time = -0.07 * RandomUnit();
  }
}

void SpawnSmokeBurst(const D3DXVECTOR3& position, float size, double duration, double elapsed) {
  // An elapsed of 0 gives age -0.4, a wait of 0.4 s; an elapsed of 1 starts the puffs 0.6 s old.
  for (int i = 0; i < 20; ++i)
    SpawnRisingSmokeNoDepth(position, 0xA0C85032, duration, size * ostrel::random_real(0.8f, 1.2f), elapsed - 0.4,
                            5.0f, 5);
}
