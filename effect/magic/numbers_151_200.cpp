// The elemental numbers 151 to 200.
#include "effect/kit/effect_cases.h"
#include "effect/kit/enchant.h"
#include "effect/magic/magic_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/upper_hits.h"
#include "effect/kit/effect_spawn.h"
#include "effect/magic/fire_shot.h"

namespace {

using Request = EffectRequest;

CEffect* effect_178(const Request& r) {
  if (r.id == 179) {
    ElementalGroup2Combo(r, 0x646464C8, 0x783232C8);
  } else {
    ElementalGroup2Combo(r, 0x64C86432, 0x78C83232);
  }
  return nullptr;
}

CEffect* effect_151(const Request& r) {
  SpawnThunderUpper(r);
  return nullptr;
}

// The falling purple upper hit, handed back.
CEffect* effect_156(const Request& r) {
  return new efEffect::CUpperHitEx(r.position, r.direction.x, r.scale, false, false);
}

// The star flash of a landing support effect in the number's colour.
template <std::uint32_t Color>
CEffect* elemental_cross_flash(const EffectRequest& r) {
  SpawnCrossFlash(r.position, Color, r.scale);
  return nullptr;
}

// The purple shine flash, then the shot, straight; handed back.
CEffect* effect_158(const EffectRequest& r) {
  SpawnShineFlash(r.position, 0xC86496, 2 * r.scale, 0x00643296, 0.5, 0);
  return SpawnFireShot(r, 0xC8643296, false, 0);
}

}  // namespace

void RegisterElementalNumbers151To200() {
  static constexpr EffectCaseRow kCases[] = {
      {151, effect_151},
      {156, effect_156},
      {158, effect_158},
      {177, elemental_cross_flash<0xC8FFFFFF>},
      {178, effect_178},
      {179, effect_178},
  };
  SetEffectCases(kCases);
}
