// The status numbers 551 to 600.
#include "effect/billboard.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/status/capture_rings.h"
#include "effect/status/revival.h"
#include "effect/status/status_smoke.h"
#include "effect/kit/magic_circle.h"
#include "effect/kit/rotate_hit.h"
#include "effect/status/blue_hit_barrage.h"
#include "effect/status/status_numbers.h"
#include "effect/kit/falling_leaves.h"
#include "effect/status/reppa.h"
#include "effect/kit/rotate_blow.h"
#include "effect/status/frying_pan.h"
#include "effect/status/sakura_strikes.h"
#include "effect/status/magic_circles.h"
#include "effect/status/status_cases.h"
#include "effect/status/whirlwinds.h"

namespace {

// A wider square walk of 32 bursts around the field of the rotating hit.
CEffect* effect_580(const EffectRequest& r) {
  static const D3DXVECTOR3 kWalk[16] = {
      {10, 0, 0},   {10, 0, -5},  {10, 0, -10}, {5, 0, -10}, {0, 0, -10}, {-5, 0, -10}, {-10, 0, -10}, {-10, 0, -5},
      {-10, 0, 0},  {-10, 0, 5},  {-10, 0, 10}, {-5, 0, 10}, {0, 0, 10},  {5, 0, 10},   {10, 0, 10},   {10, 0, 5}};
  for (int i = 0; i < 32; ++i)
    SpawnMagicCircleBurst(r.position + kWalk[i % 16], false, 3, 6, 0.3, -(0.04 + 0.016 * i));
  SpawnRotateHitField(r.position);
  return nullptr;
}

// The blue barrage with its second sound.
CEffect* effect_564(const EffectRequest& r) {
  SpawnBlueHitBarrage(r.position, true, r.scale);
  return nullptr;
}

// A reppa thrown at the target, which then blossoms with violet petals once
// the blade has arrived.
CEffect* effect_585(const EffectRequest& r) {
  const double travel = std::max(0.0, RequestSeconds(r.param1.f));
  SpawnReppaThrow(r.position, r.target, 5, false, false, travel);
  SpawnSakuraShower(r.target, 0xF0643296, 12, 100, r.target.y - 5, 1.5, travel, 0.4f);
  return nullptr;
}

// A black and a purple poison cloud.
CEffect* effect_581(const EffectRequest& r) {
  SpawnTwinPoison(r.position, r.scale, 0x643296);
  return nullptr;
}

// The resonance's rings under a white double flash.
CEffect* effect_583(const EffectRequest& r) {
  new efEffect::CResonance(r.position, r.scale);
  SpawnTexturedPrimitiveSqrt("circle_11", r.position, 0.4, 4 * r.scale, 0x64FFFFFF, nullptr);
  if (CBillboard* second = SpawnTexturedPrimitiveSqrt("circle_11", r.position, 0.4, 4 * r.scale, 0x64FFFFFF, nullptr))
    second->m_time = -0.08;
  for (const char* name : {"ef109", "ef805", "se910", "se911", "ef060", "ef073"}) PlayCaseSound(name);
  return nullptr;
}

// The capture: two rings turning apart and two waves of light 0.5 s apart.
CEffect* effect_590(const EffectRequest& r) {
  const std::uint32_t c = CaptureColor(r.variant);
  const float s = r.scale;
  PlayCaseSound("ef805");
  PlayCaseSound("ef70z2");
  new efEffect::CHokaku(r.position, HalveAlpha(c), -1, 1.0, 1.3f * s);
  new efEffect::CHokaku(r.position, c, 1, 1.0, s);
  SpawnHokakuStreams(r.position, c, s, 0);
  SpawnHokakuStreams(r.position, c, s, 0.5);
  return nullptr;
}

// The purple spin hit with the circle skill hit at half its size.
CEffect* effect_566(const EffectRequest& r) {
  SpawnPurpleRotateHit(r.position, r.scale);
  SpawnRotateBlow(r.position, r.scale / 2);
  return nullptr;
}

CEffect* effect_586(const EffectRequest& r) {
  SpawnSakuraStorm(r.position);
  return nullptr;
}

CEffect* effect_587(const EffectRequest& r) {
  SpawnSakuraSlashes(r.position);
  return nullptr;
}

CEffect* effect_579(const EffectRequest& r) {
  SpawnBlinkFlashes(r.position, r.scale);
  return nullptr;
}

// Two thunder hits, the second 0.15 s later.
CEffect* effect_584(const EffectRequest& r) {
  SpawnThunderHit(r.position, r.scale, 0);
  SpawnThunderHit(r.position, r.scale, 0.15);
  return nullptr;
}

}  // namespace

CEffect* StatusElementLine(const EffectRequest& r) {
  // 596 to 598 strike; from 622 on three numbers each of fire, ice,
  // thunder, crush and wind; one, two and three rows in turn.
  static constexpr ElementKind kFrom622[5] = {ElementKind::kFire, ElementKind::kIce, ElementKind::kThunder,
                                              ElementKind::kCrush, ElementKind::kWind};
  const bool strike = r.id < 622;
  const int index = strike ? r.id - 596 : r.id - 622;
  SpawnElementLine(r.position, strike ? ElementKind::kStrike : kFrom622[index / 3], index % 3 + 1, r.scale);
  return nullptr;
}

void RegisterStatusNumbers551To600() {
  static constexpr EffectCaseRow kCases[] = {
      {581, effect_581},
      {583, effect_583},
      {588, SpawnAtScale<SpawnSparkleBurst>},
      {590, effect_590},

      {564, effect_564},
      {580, effect_580},
      {585, effect_585},
      {566, effect_566},
      {586, effect_586},
      {587, effect_587},
      {579, effect_579},
      {584, effect_584},
      {596, 598, StatusElementLine},
  };
  SetEffectCases(kCases);
}
