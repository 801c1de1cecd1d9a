// The elemental numbers 51 to 100.
#include "effect/kit/effect_cases.h"
#include "effect/magic/blizzard.h"
#include "effect/magic/ice_needle.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/wind.h"
#include "effect/magic/fire_shot.h"
#include "effect/magic/fire_rain.h"
#include "effect/magic/magic_cases.h"
#include "effect/magic/arrows.h"

CEffect* ElementalChargedArrow(const EffectRequest& r) {
  static constexpr void (*kLevels[])(const D3DXVECTOR3&, const D3DXVECTOR3&, float, bool, double) = {
      SpawnChargedArrow1, SpawnChargedArrow2, SpawnChargedArrow3};
  // The first id of the matching run of three: 69, 237 or 274. For 238 the run starts at 237, so
  // the index below is 1 and SpawnChargedArrow2 is called. The highest run is tested first, since
  // 274 to 276 would also pass the test for 237.
  const int first = r.id >= 274 ? 274 : r.id >= 237 ? 237 : 69;
  const bool blue = r.id >= 274 || (r.id < 237 && r.param2.f != 0);
  kLevels[(r.id - first) % 3](r.position, r.target, r.scale, blue, RequestSeconds(r.param1.f));
  return nullptr;
}

CEffect* ElementalArcArrow(const EffectRequest& r) {
  static constexpr efEffect::CArrow* (*kKinds[])(const D3DXVECTOR3&, const D3DXVECTOR3&, float, float, bool, double,
                                                 bool) = {SpawnArcArrow1, SpawnArcArrow2, SpawnArcArrow3};
  // 76, 267, 273 and 601 match neither test below and keep this last kind, SpawnArcArrow3, as
  // would a new id routed here without a test of its own.
  int kind = 2;
  if (r.id == 74 || r.id == 265 || r.id == 271) kind = 0;
  if (r.id == 75 || r.id == 245 || r.id == 272) kind = 1;
  // The upper bound keeps out 601, which shares this function but is not blue.
  const bool blue = r.id >= 271 && r.id <= 273;
  kKinds[kind](r.position, r.target, RequestLength(r.param2.f), r.scale, r.id == 601, RequestSeconds(r.param1.f),
               blue);
  return nullptr;
}

namespace {

using Request = EffectRequest;

CEffect* effect_57(const Request& r) {
  SpawnWindSonic(r.position, r.scale);
  return nullptr;
}

CEffect* effect_58(const Request& r) {
  SpawnWindSonicStreaked(r.position, r.scale);
  return nullptr;
}

CEffect* effect_59(const Request& r) {
  // Both numbers are fixed, so the request's scale has no effect on this tornado.
  new efEffect::CTornado(r.position, 10.8f, 36.0f);
  return nullptr;
}

// The row of needle groups, handed back to the requester.
CEffect* effect_99(const Request& r) { return SpawnIceNeedle(r); }

// The blizzard over the scale's area for parameter 1 seconds, handed back.
CEffect* effect_100(const Request& r) {
  PlayCaseSound("ef077b");
  PlayCaseSound("ef117c");
  PlayCaseSound("ef121");
  const D3DXVECTOR3 centre(r.position.x, r.position.y, r.position.z - 1);
  return new efEffect::CBlizzard(centre, r.scale, r.scale, false, false, RequestSeconds(r.param1.f), r.time);
}

// The fire shot with a shine flash in front, straight; handed back.
CEffect* effect_96(const EffectRequest& r) { return SpawnFireShotWithFlash(r); }

// The fire rain over the view's look-at point; handed back.
CEffect* effect_98(const EffectRequest& r) { return SpawnSpecialFire(r); }

}  // namespace

void RegisterElementalNumbers051To100() {
  // A row names one id, or a first and last id with both ends included: 69, 70 and 71 all reach
  // ElementalChargedArrow, which works out the level from the id itself. The ranges here and the
  // id tests there have to change together.
  static constexpr EffectCaseRow kCases[] = {
      {57, effect_57},
      {58, effect_58},
      {59, effect_59},
      {69, 71, ElementalChargedArrow},
      {74, 76, ElementalArcArrow},
      {96, effect_96},
      {97, ElementalGroundFlame<0xC8C85032, false>},
      {98, effect_98},
      {99, effect_99},
      {100, effect_100},
  };
  SetEffectCases(kCases);
}
