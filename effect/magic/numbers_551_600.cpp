// The elemental numbers 551 to 600.
#include "base/float_cast.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/enchant.h"
#include "effect/kit/rotate_hit.h"
#include "effect/kit/thrust_hit.h"
#include "effect/kit/aura_particles.h"
#include "effect/magic/impacts.h"
#include "effect/magic/magic_cases.h"
#include "effect/magic/magic_numbers.h"
#include "effect/magic/upper_hits.h"
#include "effect/kit/glaciation.h"
#include "effect/magic/cut_in.h"
#include "effect/magic/bubble_splash.h"

namespace {

using Request = EffectRequest;

CEffect* effect_552(const Request& r) {
  SpawnConeBlast(r.position, r.direction.x);
  return nullptr;
}

// One burst of an aura preset: the scale is the ring's radius, param1 the
// particles' size.
template <auto Preset>
CEffect* aura_burst(const Request& r) {
  Preset(r.position, r.scale, r.param1.f);
  return nullptr;
}

CEffect* effect_572(const Request& r) {
  SpawnAuraPulse(r.position, r.scale, r.param1.f, ostrel::saturate_to_int32(r.param2.f));
  return nullptr;
}

// A blow driven 15 units along the request's heading.
CEffect* effect_551(const Request& r) {
  new efEffect::CDirImpact(r.position, YawDirection(r.direction.x), 15);
  return nullptr;
}

CEffect* effect_553(const Request& r) {
  SpawnRoseBurst(r.position, r.scale);
  return nullptr;
}

// A thrust along the request's heading: warm for 573, cold for 574.
CEffect* effect_573(const Request& r) {
  D3DXVECTOR3 direction = YawDirection(r.direction.x);
  D3DXVec3Normalize(&direction, &direction);
  new efEffect::CHitThrust2(r.position, direction, r.id == 574, r.scale);
  return nullptr;
}

template <std::uint32_t Color>
CEffect* elemental_star_flash(const EffectRequest& r) {
  SpawnCrossFlash(r.position, Color, r.scale);
  return nullptr;
}

CEffect* effect_563(const EffectRequest& r) {
  new efEffect::CGlaciation(r.position, 0.6, 0, 0.5f);
  return nullptr;
}

// The cut-in pictures 10 (which flies across and ends) and 20, and the one
// whose number param1 holds as an integer; each stays full size, not
// mirrored, with the plain sound.
CEffect* still_or_flying_cut_in(const EffectRequest& r) {
  const int picture = r.id == 555 ? 10 : r.id == 556 ? 20 : r.param1.i;
  const float scale[2] = {1, 1};
  new efEffect::CCutIn(picture, -1, 1.0f, D3DXVECTOR3(0, 0, 0), scale, false, false);
  return nullptr;
}


}  // namespace

// 591 and 641: two rings and a hit round a rising upper hit, orange with the
// long flare (591) or blue with the standard hit (641).
CEffect* ElementalUpperHitRings(const Request& r) {
  const float s = r.scale;
  const bool blue = r.id == 641;
  SpawnTexturedBillboardSqrt("circle_11", r.position, 0.4, 2 * s, blue ? 0x646464C8 : 0x64C86432, 5);
  SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 4 * s, 0x64FFFFFF, 5);
  if (blue)
    SpawnStandardHit(r.position, s, 0);
  else
    SpawnOrangeFlareHitLong(r.position, s, 0);
  SpawnHitRing(r.position, blue ? 0xC85A5AE6 : 0xDCC85032, s, 2, 1.0f, 0);
  new efEffect::CUpperHitEx2(r.position, s, blue);
  return nullptr;
}

namespace {

// Bubbles sprayed along the heading, green for 576 and orange for 577.
CEffect* effect_576(const EffectRequest& r) {
  const D3DXVECTOR3 heading(std::sin(r.direction.x), 0, std::cos(r.direction.x));
  new efEffect::CBubblePoison(r.position, heading, r.id == 576 ? 0xC832C832 : 0xC8C86432, r.scale);
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers551To600() {
  static constexpr EffectCaseRow kCases[] = {
      {551, effect_551},
      {552, effect_552},
      {553, effect_553},
      {555, 557, still_or_flying_cut_in},
      {558, elemental_star_flash<0xC8FF4646>},
      {559, elemental_star_flash<0xC8DCDC28>},
      {560, elemental_star_flash<0xC8648CFF>},
      {561, elemental_star_flash<0xC8A028FF>},
      {562, elemental_star_flash<0xC8C8C8C8>},
      {563, effect_563},
      {568, aura_burst<SpawnAuraRed>},
      {569, aura_burst<SpawnAuraSmoke>},
      {570, aura_burst<SpawnAuraWatery>},
      {571, aura_burst<SpawnAuraSmokeBlue>},
      {572, effect_572},
      {573, 574, effect_573},
      {589, ElementalCutIn},
      {591, ElementalUpperHitRings},
      {576, 577, effect_576},
  };
  SetEffectCases(kCases);
}
