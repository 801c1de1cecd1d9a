#include "effect/skills/white_smoke.h"

#include <cstdint>

#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"

namespace {

constexpr std::uint32_t kWhiteSmoke = 0xA0F0F0F0u;

}  // namespace

void SpawnWhiteSmoke(const D3DXVECTOR3& position, float scale) {
  SpawnSmokePuffs(position, kWhiteSmoke, scale, nullptr, 0.0);
}

void SpawnWhiteSmokeCloud(const D3DXVECTOR3& position, float scale) {
  auto* smoke = new efEffect::CSmoke(position + D3DXVECTOR3(0, 0.25f * scale, 0), scale, kWhiteSmoke, nullptr, 0.015,
                                     1.0f, 0);
  // A smoke column lives 0.6 s and widens its ring over that time; starting
  // it 0.4 s in shows only the full-width end of it.
  smoke->m_time = 0.4;
}
