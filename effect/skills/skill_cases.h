// What the skill family's blocks share.
#pragma once

#include <cmath>
#include <cstdint>

#include "effect/effect_request.h"
#include "effect/kit/effect_cases.h"

class CEffect;

// The angled ring hits: param1 the angle in degrees, the request's angle
// the mirror.
template <auto Spawn>
CEffect* SkillKnifeAngled(const EffectRequest& r) {
  Spawn(r.position, r.scale, r.param1.f, r.direction.x);
  return nullptr;
}

// A request's parameter read as a count of hits: a value that is not a
// number reads 0 (the default) and one past 100 reads 100, so no request
// lays a million hits at once.
inline constexpr int kRequestCountLimit = 100;
inline int RequestCount(float value) {
  if (!(value > -kRequestCountLimit)) return value < 0 ? -kRequestCountLimit : 0;
  if (value > kRequestCountLimit) return kRequestCountLimit;
  return static_cast<int>(value);
}
// A count of hits `interval` apart, held so the last starts within the
// longest delay a request may ask for.
inline int RequestCountWithin(float count, double interval) {
  const int n = RequestCount(count);
  if (interval <= 0) return n;
  const double within = std::floor(kRequestSecondsLimit / interval) + 1;
  return within < n ? static_cast<int>(within) : n;
}

// The fire of the fire skills at a sixth of the request's scale, its two
// sounds and, for scales from 5 and 7, the louder ones (60, 215).
CEffect* SkillFire(const EffectRequest& r, std::uint32_t smoke_color, std::uint32_t ball_color, const char* first,
                   const char* second);
// Three hit flares in a row, ball streaks and, where the number has them,
// hit streaks and the sounds (175, 176, 451, 452, 606, 607).
CEffect* SkillTripleFlareHit(const EffectRequest& r);
// The single heals: the colour, size factor, height, sparkle pairs and big
// sparkle of each number (21, 22, 91, 514 to 525, 604, 605, 680 to 682).
CEffect* SkillHealing(const EffectRequest& r);
// The point cures (213, 214, 675 to 679).
CEffect* SkillPointCure(const EffectRequest& r);
// The leaf showers 700 to 703: petals, maple, ginkgo or feathers.
CEffect* SkillSakura(const EffectRequest& r);
// The group and area heals: the request's scale as radius, param1 as height.
template <auto Spawn>
CEffect* SkillHealArea(const EffectRequest& r) {
  Spawn(r.position, r.scale, RequestLength(r.param1.f));
  return nullptr;
}
// The drains from the position to the target: blue or magenta, released at
// once or with the closing sounds, at the request's scale (72, 81, 82) or a
// third of it (311, 313, 315, 316); green (565).
CEffect* SkillDrain(const EffectRequest& r);
