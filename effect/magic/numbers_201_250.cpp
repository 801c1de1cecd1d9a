// The elemental numbers 201 to 250.
#include <cmath>

#include "effect/kit/effect_cases.h"
#include "effect/magic/fire_burst.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/magic_cases.h"

namespace {

// A series of breath streams from the position to the target, one for each
// 0.2 s of param1 (at least one), 0.2 s apart.
template <std::uint32_t Color>
CEffect* ElementalFireBreath(const EffectRequest& r) {
  const int count = static_cast<int>(std::fmax(RequestSeconds(r.param1.f) / 0.2, 1.0));
  SpawnFireBreathSeries(r.position, r.target, r.scale, Color, count);
  PlayCaseSound("ef064");
  PlayCaseSound("ef063");
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers201To250() {
  static constexpr EffectCaseRow kCases[] = {
      {216, ElementalFireBreath<0xC8C85032>},
      {217, ElementalFireBreath<0xC86464C8>},
      {218, ElementalFireBreath<0xC8969632>},
      {219, ElementalFireBreath<0xC832C832>},
      {237, 239, ElementalChargedArrow},
      {245, ElementalArcArrow},
  };
  SetEffectCases(kCases);
}
