/*
 * Composes fire effects out of pieces that are started once and then run by themselves. Nothing is
 * kept between calls, so all timing is fixed as a piece is made: a negative m_time makes it wait
 * that many seconds. The spiral track depends on elapsed time alone and works out a flame's place
 * from its base point, not from the previous frame.
 */
#include "effect/status/fire_vortex.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/fire_bottles.h"
#include "effect/kit/fire_storm.h"

namespace {

constexpr float kVortexPi = static_cast<float>(kEffectPi);

void vortex_sound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

}  // namespace

bool TrackSpiralRise(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                     const float* a, const float*) {
  // A duration of 0 counts as finished, which avoids the division. Squaring the eased fraction
  // makes turn and climb start slowly together: halfway through a linear ease f is 0.25, so the
  // flame has made 0.75 pi of its 3 pi turn and a quarter of its climb.
  const double e = ApplyEase(user.curve, duration == 0 ? 1.0 : time / duration);
  const double f = e * e;
  const double theta = a[0] + 3 * kEffectPi * f;
  out[0] = static_cast<float>(base[0] + a[1] * std::sin(theta));
  out[1] = static_cast<float>(base[1] + a[2] * f);
  out[2] = static_cast<float>(base[2] + a[1] * std::cos(theta));
  return true;
}

void SpawnFireBurst(const D3DXVECTOR3& position) {
  for (const char* name : {"ef063", "ef064", "ef704"}) vortex_sound(name);
  new efEffect::CMolotov(position, 3.5f, 3.5f, 0.5f, 10, 15, 0x786464C8, 0xF03232C8, 0.03, 1.5);
  new efEffect::CFireStorm(position, true, 1.6f);
}

void SpawnFireVortex(const D3DXVECTOR3& position, float size) {
  const float s = size;
  constexpr float unit = 1.0f / 255.0f;
  for (int i = 0; i < 5; ++i) {
    PieceTrack shrink{kModelTrackScale, LerpVec3, EaseLinear, {0, 0, 0}};
    PieceTrack fade{kModelTrackAlpha, FadeInOut, EaseLinear, {0.4f}, {0.9f}};
    const PieceRecipe recipe{"effect06", 5, 0.7, {shrink, fade}};
    const ModelDesc desc =
        MakeModelDesc(position, D3DXVECTOR3(3 * s, 0, 3 * s), 0, 0x50C85032, 0x78C83232, {0, 0, 8, 1});
    CEffectModel* ring = BuildModelPiece(recipe, desc, [](C3DModel& model) {
      return model.BuildCylinder(32, 0.5f, 1.0f) &&
             model.SetRingColors(200 * unit, 50 * unit, 50 * unit, 120 * unit, 200 * unit, 80 * unit, 50 * unit,
                                 80 * unit, EaseLinear);
    });
    if (ring) ring->m_time = -0.1 * i;
  }
  for (int stream = 0; stream < 3; ++stream) {
    const float theta = static_cast<float>(stream) * 2 * kVortexPi / 3;
    for (int j = 0; j < 20; ++j) {
      const float z = (0.3f + 0.15f * SpawnFraction()) * s;
      const float rotation = 2 * kVortexPi * SpawnFraction();
      // The flames of one stream share the start angle, radius and height, so they follow each
      // other along a single helix; only their size, rotation and last recipe value differ.
      PieceTrack climb{kTrackPosition, TrackSpiralRise, EaseLinear, {theta, 0.9f * s, 5 * s}};
      PieceTrack grow{kTrackSize, LerpVec2, EaseSqrt, {1.5f * z, 1.5f * z}};
      const PieceRecipe recipe{"smoke_00", 5,          0.8,  {climb, grow}, true, 0.15f, 0.7f, EaseLinear, true,
                               0.3 + 0.02 * j};
      BuildBillboardPiece(recipe, BillboardDesc(rotation, position, z, z, 0x64C85032, nullptr));
    }
  }
  vortex_sound("ef048");
  vortex_sound("ef075");
  for (const char* name : {"ef063", "ef064", "ef704"}) vortex_sound(name, 0.6);
  // At size 8 the fire and the storm get the same 3.5 and 1.6 as in SpawnFireBurst.
  auto* fire = new efEffect::CMolotov(position, 3.5f * s / 8, 3.5f * s / 8, 0.5f, 10, 15, 0xA0C85032, 0xC8F0321F,
                                      0.03, 1.5);
  // The wait has to match the 0.6 s delay of the three fire sounds above.
  fire->m_time = -0.6;
  auto* storm = new efEffect::CFireStorm(position, false, s / 5);
  storm->m_time = -0.6;
}
