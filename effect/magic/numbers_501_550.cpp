// The elemental numbers 501 to 550.
#include <cmath>

#include "effect/kit/effect_cases.h"
#include "effect/kit/rotate_hit.h"
#include "effect/magic/magic_numbers.h"

namespace {

using Request = EffectRequest;

CEffect* effect_542(const Request& r) {
  SpawnRotateHitField(r.position);
  return nullptr;
}

// 544 and 548: a rotating hit of size 15, blue with the field's sounds or red.
CEffect* effect_544(const Request& r) {
  if (r.id == 548) {
    PlayCaseSound("ef073");
    PlayCaseSound("ef810");
    new efEffect::CRotateHit(r.position, 15, 0xC8C83232, 0.3);
    return nullptr;
  }
  for (const char* name : {"ef060", "ef061", "ef073", "ef810"}) PlayCaseSound(name);
  new efEffect::CRotateHit(r.position, 15, 0xC86464C8, 0.3);
  return nullptr;
}

CEffect* effect_547(const Request& r) {
  SpawnRotateHitRed(r.position);
  return nullptr;
}

// The request's direction x is the angle along the floor.
CEffect* effect_549(const Request& r) {
  const float a = r.direction.x;
  SpawnConeThrust(r.position, D3DXVECTOR3(std::sin(a), 0, std::cos(a)), 0.05);
  SpawnRotateHitRed(r.position);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers501To550() {
  static constexpr EffectCaseRow kCases[] = {
      {542, effect_542},
      {544, effect_544},
      {547, effect_547},
      {548, effect_544},
      {549, effect_549},
  };
  SetEffectCases(kCases);
}
