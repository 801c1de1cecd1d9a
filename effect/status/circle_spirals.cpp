/*
 * Stacks three flat circles above a position and animates them through tracks that are evaluated
 * over each piece's life. The three spawn functions share the same stacking helper and differ in
 * textures, colours, life, tracks and easing. Sounds are scheduled in the same call with delays
 * chosen by hand, so changing a circle's life does not move them.
 */
#include "effect/status/circle_spirals.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn_kit.h"

namespace {

struct CircleLook {
  const char* texture;
  std::uint32_t color;
};

// One flat circle of the stack, fading in over the first fifth.
CPrimitive* stack_circle(const D3DXVECTOR3& at, float s, const CircleLook& look, double life, float fade_out,
                         std::initializer_list<PieceTrack> tracks) {
  const PieceRecipe recipe{look.texture, 5, life, tracks, true, 0.2f, fade_out};
  return BuildPrimitivePiece(recipe, BillboardDesc(0, at, s, s, look.color, nullptr), 0, D3DXVECTOR3(0, 1, 0));
}

// Levels are a quarter of the scale apart: with s = 2 the third circle (i = 2) lies 1 above the
// position.
D3DXVECTOR3 level(const D3DXVECTOR3& p, float s, int i) { return p + D3DXVECTOR3(0, static_cast<float>(i) * s / 4, 0); }

}  // namespace

bool TrackSwirl(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                const float* a, const float*) {
  // A zero duration counts as finished, which avoids dividing by zero.
  const double e = ApplyEase(user.curve, duration == 0 ? 1.0 : time / duration);
  // Radius and angle both follow the same eased age, which makes the path a spiral. With a = {2s,
  // 0, two pi}, e = 0 gives the base itself and e = 0.5 gives radius s at half a turn, a point s
  // away on the negative z side.
  const double r = e * a[0];
  const double angle = a[1] + e * a[2];
  out[0] = static_cast<float>(base[0] + r * std::sin(angle));
  out[1] = base[1];
  out[2] = static_cast<float>(base[2] + r * std::cos(angle));
  return true;
}

void SpawnCircleSwirl(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  constexpr float kTwoPi = static_cast<float>(2 * kEffectPi);
  for (int i = 0; i < 3; ++i) {
    // The starting angles are a third of a turn apart. Since the circles share life and easing,
    // they keep that spacing and an equal radius all the way.
    const PieceTrack swirl{kTrackPosition, TrackSwirl, EaseHoldFall, {2 * s, static_cast<float>(i) * kTwoPi / 3, kTwoPi}};
    const PieceTrack shrink{kTrackSize, LerpVec2, EaseLateRise, {0, 0}};
    stack_circle(level(position, s, i), s, {"circle_17", 0xFF643296}, 2.0, 1.0f, {swirl, shrink});
  }
  PlaySoundEffect("ef075", 100, 0);
  PlaySoundEffect("ef075b", 100, 0.15);
  PlaySoundEffect("ef075b", 100, 0.3);
  PlaySoundEffect("ef098", 100, 1.3);
  PlaySoundEffect("ef103", 100, 1.3);
}

// Two pictures lie on each level, six pieces in all, shrinking from s to nothing. The second sound
// comes at 0.42, which is 0.3 of the 1.4 second life.
void SpawnCircleShrink(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  for (int i = 0; i < 3; ++i)
    for (const CircleLook& look : {CircleLook{"circle_17", 0xFFC86432}, CircleLook{"circle_11", 0xFFC83232}})
      stack_circle(level(position, s, i), s, look, 1.4, 1.0f, {{kTrackSize, LerpVec2, EaseDelayedRise, {0, 0}}});
  PlaySoundEffect("ef098", 100, 0);
  PlaySoundEffect("ef103", 100, 0.42);
}

void SpawnCirclePulse(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  // The size track aims at half the scale instead of zero, so here the fade from 0.9 of the life,
  // at 1.26 seconds, takes the circles away. The later sounds fall at 0.2 and 0.6 of that life.
  for (int i = 0; i < 3; ++i)
    for (const CircleLook& look : {CircleLook{"circle_17", 0xFFC86496}, CircleLook{"circle_11", 0xFF50283C}})
      stack_circle(level(position, s, i), s, look, 1.4, 0.9f, {{kTrackSize, LerpVec2, EasePulseThenRise, {s / 2, s / 2}}});
  PlaySoundEffect("ef098", 100, 0);
  PlaySoundEffect("se027", 100, 0.28);
  PlaySoundEffect("se027", 100, 0.84);
}
