// The elemental numbers 651 to 700.
#include <cstdint>

#include "effect/effect_random.h"
#include "effect/kit/effect_cases.h"
#include "effect/magic/aura_particles.h"
#include "effect/magic/magic_numbers.h"

namespace {

// Ten aura particles scattered at the scale's distance, coloured by variant.
CEffect* effect_685(const EffectRequest& r) {
  struct row_t {
    int variant;
    std::uint32_t color;
  };
  static constexpr row_t kRows[] = {{1, 0x3CC85032}, {2, 0x503232C8}, {3, 0x3232C832}, {4, 0x32969632},
                                    {5, 0x46643296}, {6, 0x3CC86432}, {7, 0x503232C8}, {12, 0x3C000000}};
  std::uint32_t color = 0x32FFFFFF;
  for (const row_t& row : kRows)
    if (row.variant == r.variant) color = row.color;
  const int layer = r.variant == 12 ? 2 : 5;
  for (int i = 0; i < 10; ++i) {
    const D3DXVECTOR3 at = r.position + RandomHorizontalDirection() * r.scale;
    SpawnAuraParticle(at, r.param1.f, color, 0, layer, 1.0);
  }
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers651To700() {
  static constexpr EffectCaseRow kCases[] = {{685, effect_685}};
  SetEffectCases(kCases);
}
