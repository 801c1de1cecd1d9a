// The elemental numbers 1 to 50.
#include <cstdint>

#include "effect/effect.h"
#include "effect/kit/combo.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/status_particles.h"
#include "effect/magic/magic_numbers.h"
#include "effect/kit/glaciation.h"
#include "effect/magic/bubble_splash.h"

namespace {

using Request = EffectRequest;
using efEffect::CCombo;

// 7 and 8: a silent combo on the picture layer and a sounding one on the
// ground layer, with a glow ball burst.
CEffect* effect_7(const Request& r) {
  struct row_t {
    std::uint32_t a1, a2, b1, b2, glow;
  };
  static constexpr row_t kRows[2] = {
      {0x64C85050, 0x78C83232, 0x64000000, 0x78000000, 0xC8C83232},
      {0x643232C8, 0x783232C8, 0x32FFFFFF, 0x3CFFFFFF, 0xC83232C8},
  };
  const row_t& row = kRows[r.id == 8 ? 1 : 0];
  new CCombo(r.position, row.a1, row.a2, false, 5, r.scale);
  new CCombo(r.position, row.b1, row.b2, true, 2, r.scale);
  SpawnGlowBallBurst(r.position, row.glow, r.scale, 5, 0);
  PlayCaseSound("ef082");
  PlayCaseSound("ef109");
  return nullptr;
}

CEffect* effect_10(const Request& r) {
  EffectSpawnGroup2 = 1;
  new CCombo(r.position, 0x64C85050, 0x78C83232, false, 5, r.scale);
  new CCombo(r.position, 0x64C86432, 0x78502814, true, 5, r.scale);
  SpawnGlowBallBurst(r.position, 0xC8C86432, r.scale, 5, 0);
  EffectSpawnGroup2 = 0;
  PlayCaseSound("ef082");
  PlayCaseSound("ef109");
  return nullptr;
}

// The small glaciation of a mage's turn, over in 0.6 s.
CEffect* effect_49(const EffectRequest& r) {
  new efEffect::CGlaciation(r.position, 0.6, 0, 1.0f);
  return nullptr;
}

}  // namespace

namespace {

// The splash of a ninth of the scale (the scatter takes a third again).
CEffect* effect_26(const EffectRequest& r) {
  SpawnBloodSplashScatter(r.position, r.scale / 3);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers001To050() {
  static constexpr EffectCaseRow kCases[] = {
      {7, effect_7},
      {8, effect_7},
      {10, effect_10},
      {49, effect_49},
      {26, effect_26},
  };
  SetEffectCases(kCases);
}
