// The status numbers 401 to 450.
#include "effect/effect_resources.h"
#include "effect/kit/effect_cases.h"
#include "effect/status/curse_rain.h"
#include "effect/status/revival.h"
#include "effect/kit/magic_circle.h"
#include "effect/kit/crush.h"
#include "platform/d3d/d3d_object.h"
#include "effect/status/crush_field.h"
#include "effect/status/status_numbers.h"
#include "effect/status/thunder_grid.h"
#include "platform/d3d/d3d_object.h"
#include "effect/status/ice_crystals.h"
#include "effect/kit/rising_aura.h"
#include "effect/status/byako.h"
#include "effect/status/fire_spear.h"
#include "effect/status/galaxy_ball.h"
#include "effect/status/kyper.h"
#include "effect/status/paper_charms.h"
#include <cmath>
#include "effect/status/frying_pan.h"
#include "base/log_print.h"
#include "effect/status/magic_circles.h"
#include "effect/status/status_cases.h"
#include "effect/status/whirlwinds.h"
#include "effect/kit/emitters.h"
#include "effect/kit/effect_spawn.h"
#include "effect/billboard.h"
#include "effect/status/boss_moves.h"

namespace {

// The world's end in pale blue (419) or in deep blue over black (420), at a
// fixed size.
CEffect* effect_419(const EffectRequest& r) {
  if (r.id == 419)
    new efEffect::CWorldEnd(r.position, 1.5f, 0xA0D2F0, 0xFFFFFF);
  else
    new efEffect::CWorldEnd(r.position, 1.5f, 0x141450, 0x000000);
  return nullptr;
}

CEffect* effect_425(const EffectRequest& r) {
  const float s = r.scale;
  new efEffect::CIceberg(r.position, D3DXVECTOR3(0.7f * s, 0.25f * s, 0.7f * s), 0.35f * s);
  return nullptr;
}

CEffect* effect_426(const EffectRequest& r) {
  new efEffect::CCatastrophe(r.position, 0.4f * r.scale);
  return nullptr;
}

CEffect* effect_427(const EffectRequest& r) {
  new efEffect::CTempest(r.position, 0.6f * r.scale);
  return nullptr;
}

// A small burst and a rock thrust up through it; the rock's mesh is its own,
// as its break animation runs on its own clock.
CEffect* effect_409(const EffectRequest& r) {
  const float s = r.scale;
  SpawnMagicCircleBurst(r.position, true, 0.4f * s, 0.8f * s, 0.3, 0);
  const float k = s / 12 * 1.25f;
  auto* rock = new efEffect::CCrush(r.position - D3DXVECTOR3(0, k, 0), D3DXVECTOR3(2 * k, 4 * k, 2 * k));
  LoadEffectMesh(rock->m_mesh.put(), "crush_break", nullptr);
  PlayCaseSound("ef060");
  PlayCaseSound("ef061");
  return nullptr;
}

// A blue diamond grid of two (412) or four (413) with a ball in every cell.
CEffect* effect_412(const EffectRequest& r) {
  SpawnThunderGrid(r.position, r.id == 412 ? 2 : 4, 1.6f, true, true, 0.5f, 5, false, 0);
  PlayCaseSound("ef153");
  PlayCaseSound("ef931");
  if (r.id == 413) {
    PlaySoundEffect("ef930b", 95, 0);
    PlayCaseSound("ef803");
  }
  return nullptr;
}

CEffect* effect_410(const EffectRequest& r) {
  SpawnCrushDiamond1(r.position, r.scale, 0);
  for (const char* name : {"ef073", "ef810", "ef803", "ef806"}) PlayCaseSound(name);
  return nullptr;
}

// A cluster and a ring of eight small ones ten units round it.
CEffect* effect_414(const EffectRequest& r) {
  SpawnIceCrystalCluster(r.position, 0.6f, 0.9f, 0, 1, 4, 0);
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * static_cast<float>(kEffectPi) / 4;
    SpawnIceCrystalCluster(r.position + D3DXVECTOR3(10 * std::cos(a), 0, 10 * std::sin(a)), 0.3f, 0.9f, 0, 1, 4, 0);
  }
  PlayCaseSound("ef806");
  PlayCaseSound("ef803");
  for (const char* name : {"ef095", "ef376", "ef806", "ef803"}) PlayCaseSound(name, 0.8);
  return nullptr;
}

// Light revivals with three, four and eight bursts; the last two with a big
// sparkle.
CEffect* effect_416(const EffectRequest& r) {
  static constexpr struct {
    int bursts;
    float big;
  } kRevivals[3] = {{3, 0}, {4, 2}, {8, 3}};
  const auto& revival = kRevivals[r.id - 416];
  new efEffect::CRevival(r.position, revival.bursts, revival.big, true, r.scale);
  return nullptr;
}

// Five small flare hits on a line along z a quarter of the scale up, and
// one purple spin hit of full scale.
CEffect* effect_430(const EffectRequest& r) {
  const float s = r.scale;
  for (float z : {0.0f, 5.0f, -5.0f, 10.0f, -10.0f}) SpawnFlareRingHit(r.position + D3DXVECTOR3(0, s / 4, z), s / 2);
  SpawnPurpleRotateHit(r.position, s);
  return nullptr;
}

// The cyclone burst param1 units above the position.
CEffect* effect_444(const EffectRequest& r) {
  SpawnCycloneBurst(r.position, RequestLength(r.param1.f), r.scale);
  return nullptr;
}

// A burst of kyper sprites around the target and a green light pillar.
CEffect* effect_404(const EffectRequest& r) {
  const float s = r.scale;
  SpawnKyperBurst(1.0, 0, r.position, 0.6f, s, s);
  new efEffect::CUpper(r.position, 0xC864FA14, 1.0f, false, 5, 0.8f * s);
  PlayCaseSound("ef064");
  PlayCaseSound("ef109");
  return nullptr;
}

// Three bursts stacked 0.4 s apart in height and 0.3 s in time, a ring of
// rising streaks and a pillar that plays its own sounds.
CEffect* effect_405(const EffectRequest& r) {
  const float s = r.scale;
  for (int i = 0; i < 3; ++i) {
    const float k = static_cast<float>(i);
    SpawnKyperBurst(1.0, 0.3 * i, r.position + D3DXVECTOR3(0, 0.4f * s * k, 0), 0.6f, s + 0.1f * k, s + 0.1f * k);
  }
  SpawnRisingStreaks(0, r.position, 0.4f, s);
  new efEffect::CUpper(r.position, 0xC864FA14, 1.0f, true, 5, s);
  return nullptr;
}

CEffect* effect_424(const EffectRequest& r) {
  SpawnGalaxyBall(r.position, true, r.scale, 3.0);
  return nullptr;
}

CEffect* effect_436(const EffectRequest& r) {
  SpawnSpearThrow(r.position, r.target);
  return nullptr;
}

CEffect* effect_438(const EffectRequest& r) {
  SpawnWeaponRain(r.position, r.scale);
  return nullptr;
}

CEffect* effect_439(const EffectRequest& r) {
  SpawnFireSpearVolley(r.position, r.target, r.scale);
  return nullptr;
}

// Six binding charms on a circle of the scale around the target, at height 3.
CEffect* effect_445(const EffectRequest& r) {
  for (int k = 0; k < 6; ++k) {
    const float theta = static_cast<float>(k) * static_cast<float>(kEffectPi) / 3;
    const D3DXVECTOR3 end(r.target.x + r.scale * std::cos(theta), 3, r.target.z + r.scale * std::sin(theta));
    new efEffect::CHakutoHold(r.position, end, 0, 0.3, 1.5, 1);
  }
  PlayCaseSound("ef037");
  PlayCaseSound("ef044");
  return nullptr;
}

// Six thunder charms on a circle of the scale 12 above the target and a
// seventh over its centre.
CEffect* effect_447(const EffectRequest& r) {
  const float facing = CharmFacing(r.position, r.target);
  for (int k = 0; k < 6; ++k) {
    const float theta = static_cast<float>(k) * static_cast<float>(kEffectPi) / 3;
    const D3DXVECTOR3 end(r.target.x + r.scale * std::cos(theta), 12, r.target.z + r.scale * std::sin(theta));
    new efEffect::CHakutoGourai(r.position, end, facing, 0.3, 1.7, 1);
  }
  new efEffect::CHakutoGourai(r.position, D3DXVECTOR3(r.target.x, 12, r.target.z), facing, 0.3, 1.7, 1);
  PlayCaseSound("ef933");
  return nullptr;
}

// A spear (448) or a sword (449) thrown without extras.
CEffect* effect_448(const EffectRequest& r) {
  SpawnThrownWeapon(r.id == 449 ? "sword_n" : "spear_n", r.position, r.target);
  return nullptr;
}

CEffect* effect_450(const EffectRequest& r) {
  new efEffect::CHakutoAttack(r.position, r.target, CharmFacing(r.position, r.target), 0.3, 1);
  PlayCaseSound("ef037");
  return nullptr;
}

// The twin circles, the pentagram and the whirlwind.
CEffect* effect_415(const EffectRequest& r) {
  SpawnTwinMagicCircles(r.position, r.scale);
  return nullptr;
}

CEffect* effect_421(const EffectRequest& r) {
  SpawnRisingWhirlwind(r.position, r.scale);
  return nullptr;
}

CEffect* effect_423(const EffectRequest& r) {
  SpawnPentagramPillars(r.position, r.scale);
  return nullptr;
}

// No body is known for 440 (it would aim at its target): it shows nothing
// and says so once, as a number without a row does, yet it has its row.
void SpawnNothing(const EffectRequest& r) {
  static bool told = false;
  if (told) return;
  told = true;
  print_log("CreateEffectById: effect %d has no known body and shows nothing", r.id);
}

CEffect* effect_440(const EffectRequest& r) {
  SpawnNothing(r);
  return nullptr;
}

// The spinning wind streaks: red, standing (441), with a ring flash and a
// gathering in orange (442), or lying flat (443).
CEffect* effect_441(const EffectRequest& r) {
  const float s = r.scale;
  if (r.id == 442) {
    for (int i = 0; i < 2; ++i)
      if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_04", r.position, 0.4, 3.8f * s, 0x50FF6446, 5))
        ring->m_time = -0.08 * i;
    new efEffect::CConcentrate(r.position, 0x78FFFFFF, 5, 0.15, 0.005, 9 * s, 0.2f);
    SpawnWindVortex(r.position, 0xC8C86432, 5, 3.2f, s);
    for (const char* name : {"sb022", "ef908", "ef909", "ef933", "ef044", "ef703"}) PlayCaseSound(name);
    return nullptr;
  }
  if (r.id == 443)
    SpawnFlatWindVortex(r.position, 3.2f, s);
  else
    SpawnWindVortex(r.position, 0xC8C85032, 3, 3.2f, s);
  for (const char* name : {"sb021", "ef908", "ef909", "ef044"}) PlayCaseSound(name);
  return nullptr;
}

}  // namespace

CEffect* StatusFireSpiral(const EffectRequest& r) {
  SpawnFireSpiral(r.position, r.scale, r.id == 665 ? 2.0 : 1.0);
  return nullptr;
}

void RegisterStatusNumbers401To450() {
  static constexpr EffectCaseRow kCases[] = {
      {416, 418, effect_416},
      {422, SpawnAtScale<SpawnCurseRain>},

      {409, effect_409},
      {410, effect_410},
      {411, SpawnAtScale<SpawnCrushDiamond2>},
      {412, 413, effect_412},
      {414, effect_414},
      {401, SpawnAtScale<SpawnFlareCross>},
      {404, effect_404},
      {405, effect_405},
      {424, effect_424},
      {419, 420, effect_419},
      {425, effect_425},
      {426, effect_426},
      {427, effect_427},
      {429, SpawnAtScale<SpawnByakoStrikes>},
      {430, effect_430},
      {431, SpawnAtScale<SpawnFlareRingHit>},
      {432, SpawnAtScale<SpawnPurpleRotateHit>},
      {436, effect_436},
      {438, effect_438},
      {439, effect_439},
      {444, effect_444},
      {445, effect_445},
      {446, SpawnAtScale<SpawnHakutoHearts>},
      {447, effect_447},
      {448, 449, effect_448},
      {450, effect_450},
      {415, effect_415},
      {421, effect_421},
      {423, effect_423},
      {428, StatusFireSpiral},
      {440, effect_440},
      {441, 443, effect_441},
  };
  SetEffectCases(kCases);
}
