// The status numbers 701 to 715, the last block.
#include "effect/ease.h"
#include "effect/kit/effect_cases.h"
#include "effect/status/revival.h"
#include "effect/status/status_smoke.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/magic_circle.h"
#include "effect/kit/rotate_hit.h"
#include "effect/status/status_numbers.h"
#include "effect/status/fire_vortex.h"

namespace {

// An orange ring hit, then a 3 x 3 grid of magic-circle bursts and a red
// rotating hit, both 0.2 s late.
CEffect* effect_707(const EffectRequest& r) {
  const float s = r.scale;
  SpawnKnifeRingHit(r.position, 0xDCC85032, 0.6f * s, static_cast<float>(kEffectPi / 2));
  for (int row = -1; row <= 1; ++row)
    for (int column = -1; column <= 1; ++column)
      SpawnMagicCircleBurst(r.position + D3DXVECTOR3(column * s / 2, 0, row * s / 2), false, 0.4f * s, 0.8f * s,
                            0.3, -(0.2 + 0.02 * row));
  auto* hit = new efEffect::CRotateHit(r.position, 1.2f * s, 0xF0C83232, 0.3);
  hit->m_time = -0.2;
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) PlayCaseSound(name, 0.2);
  return nullptr;
}

// The large fire vortex of the request's scale.
CEffect* effect_713(const EffectRequest& r) {
  SpawnFireVortex(r.position, r.scale);
  return nullptr;
}

// The small one: a cold burning area and storm at once.
CEffect* effect_714(const EffectRequest& r) {
  SpawnFireBurst(r.position);
  return nullptr;
}

// A black and a red poison cloud, with the strike's two sounds.
CEffect* effect_710(const EffectRequest& r) {
  SpawnTwinPoison(r.position, r.scale, 0xC83232);
  PlayCaseSound("sb022");
  PlayCaseSound("sb023");
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers701To715() {
  static constexpr EffectCaseRow kCases[] = {
      {710, effect_710},
      {712, SpawnAtScale<SpawnFortune>},

      {707, effect_707},
      {713, effect_713},
      {714, effect_714},
  };
  SetEffectCases(kCases);
}
