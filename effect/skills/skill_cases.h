// What the skill family's blocks share.
#pragma once

#include "effect/effect_request.h"

class CEffect;

// The angled ring hits: param1 the angle in degrees, the request's angle
// the mirror.
template <auto Spawn>
CEffect* SkillKnifeAngled(const EffectRequest& r) {
  Spawn(r.position, r.scale, r.param1.f, r.direction.x);
  return nullptr;
}
