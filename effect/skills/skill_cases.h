// What the skill family's blocks share.
#pragma once

#include <cstdint>

#include "effect/effect_request.h"

class CEffect;

// The angled ring hits: param1 the angle in degrees, the request's angle
// the mirror.
template <auto Spawn>
CEffect* SkillKnifeAngled(const EffectRequest& r) {
  Spawn(r.position, r.scale, r.param1.f, r.direction.x);
  return nullptr;
}

// A request's parameter read as a count: a value that is not a number reads
// 0 and one past a million a million, so the truncation is always defined.
inline int RequestCount(float value) {
  if (!(value > -1e6f)) return value < 0 ? -1000000 : 0;
  if (value > 1e6f) return 1000000;
  return static_cast<int>(value);
}

// The fire of the fire skills at a sixth of the request's scale, its two
// sounds and, for scales from 5 and 7, the louder ones (60, 215).
CEffect* SkillFire(const EffectRequest& r, std::uint32_t smoke_color, std::uint32_t ball_color, const char* first,
                   const char* second);
// Three hit flares in a row, ball streaks and, where the number has them,
// hit streaks and the sounds (175, 176, 451, 452, 606, 607).
CEffect* SkillTripleFlareHit(const EffectRequest& r);
