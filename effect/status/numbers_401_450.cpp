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
#include <cmath>
#include "effect/status/frying_pan.h"

namespace {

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

}  // namespace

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
      {430, effect_430},
      {431, SpawnAtScale<SpawnFlareRingHit>},
      {432, SpawnAtScale<SpawnPurpleRotateHit>},
      {444, effect_444},
  };
  SetEffectCases(kCases);
}
