/*
 * Composes a hit out of flashes, a glow burst, flying sparks and thin lines that stretch across
 * the target, all created in one call. The main function does the work for both strengths, with
 * the heavy flag raising counts and lengths. The light and heavy entry points fill in a default
 * size first, and the heavy one puts extra flashes and streaks on top of the main function's
 * output.
 */
#include "effect/status/concentrated_strike.h"

#include <cmath>
#include <cstdint>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"

namespace {

constexpr float kStrikeTwoPi = static_cast<float>(2 * kEffectPi);

// A growing textured piece on layer 5 that starts `delay` late.
void delayed_flash(const char* texture, const D3DXVECTOR3& position, double life, float size, std::uint32_t color,
                   double delay) {
  if (CBillboard* b = SpawnTexturedBillboardSqrt(texture, position, life, size, color, 5)) b->m_time = -delay;
}

void spawn_spark(const D3DXVECTOR3& position, float size) {
  const float r1 = SpawnFraction();
  const float r2 = SpawnFraction();
  const float r3 = SpawnFraction();
  const float r4 = SpawnFraction();
  const D3DXVECTOR3 d = DirectionFromAngles(kStrikeTwoPi * r2, kStrikeTwoPi * r1);
  const float m = 0.8f * size * std::sqrt(r3);
  const float z = 0.15f + 1.05f * r4;
  PieceTrack out{kTrackPosition, LerpVec3, EaseLinear};
  const D3DXVECTOR3 end = position + 0.9f * m * d;
  out.a[0] = end.x;
  out.a[1] = end.y;
  out.a[2] = end.z;
  const PieceTrack grow{kTrackSize, LerpVec2, EaseSqrt, {z, z}};
  const PieceRecipe recipe{"ball_02", 5, 0.4, {out, grow}, true, 0.1f, 0.7f, EaseLinear, false};
  const BillboardDesc desc(0, position + 0.5f * m * d, z / 2, z / 2, 0xC8C85032, nullptr);
  // A random clock between 0 and -0.2 staggers the sparks, so they don't all leave in the same
  // frame.
  if (CBillboard* b = BuildBillboardPiece(recipe, desc)) b->m_time = RandomBetween(0, -0.2);
}

}  // namespace

// Size is used as given: the zero default lives in the two wrappers, and a direct call with 0
// gives flashes and lines of no size.
void SpawnConcentratedStrike(const D3DXVECTOR3& position, bool heavy, float size, bool vertical) {
  const float s = size;
  for (int i = 0; i < 2; ++i) delayed_flash("circle_04", position, 0.4, 5.2f * s, 0x50FFFFFF, 0.08 * i);
  new efEffect::CConcentrate(position, 0x78C85032, 5, 0.15, 0.005, 7 * s, 0.2f);
  SpawnGlowBurst(position, 0xC8C86432, s, 0);
  // A heavy strike lays two copies of each ring flash and line on top of each other, each with a
  // lower alpha than the light strike's single one: 0x4B against 0x64 for the flashes.
  const int doubled = heavy ? 2 : 1;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < doubled; ++j)
      delayed_flash("circle_30", position, 0.3, 1.6f * s, heavy ? 0x4BC86496 : 0x64C86496, 0.05 * k);
  for (int i = 0, sparks = heavy ? 64 : 32; i < sparks; ++i) spawn_spark(position, s);
  const float length = heavy ? 10 * s : 7.5f * s;
  const float thin = length / 20;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < doubled; ++j) {
      // The line lengthens along one axis while its thickness runs to zero on the other. A heavy
      // strike of size 7 starts at 0 by 3.5 and aims at 70 by 0, passing 35 by 1.75 halfway;
      // vertical swaps the axes.
      const PieceTrack stretch{kTrackSize, LerpVec2, EaseLinear, {vertical ? 0 : length, vertical ? length : 0}};
      // The three rounds of lines start 0.04, 0.08 and 0.12 late, just after the first flash.
      const PieceRecipe recipe{"ball_03", 5, 0.2, {stretch}, true, 0.1f, 0.7f, EaseLinear, false, 0.04 * (k + 1)};
      BuildBillboardPiece(recipe, BillboardDesc(-0.1f, position, vertical ? thin : 0, vertical ? 0 : thin,
                                                heavy ? 0x5AC85032 : 0x78C85032, nullptr));
    }
  }
  for (const char* name : {"ef909", "ef933", "ef044", "ef703", "sb022"}) PlaySoundEffect(name, 100, 0);
}

void SpawnConcentratedStrikeLight(const D3DXVECTOR3& position, float size) {
  SpawnConcentratedStrike(position, false, size == 0 ? 7 : size, false);
}

void SpawnConcentratedStrikeHeavy(const D3DXVECTOR3& position, float size, bool vertical) {
  // The default is settled before anything is spawned and s is passed on, so the extra pieces and
  // the main strike agree on the size. Only an exact 0 selects 7.
  const float s = size == 0 ? 7 : size;
  for (int i = 0; i < 2; ++i) delayed_flash("circle_04", position, 0.4, 3.8f * s, 0x50FF6446, 0.08 * i);
  new efEffect::CConcentrate(position, 0x78FFFFFF, 5, 0.15, 0.005, 9 * s, 0.2f);
  SpawnHitStreaksAlong(position, 0xF0502814, 1.5f * s, 16, 0.7f, 0.8, 0);
  SpawnHitStreaksAlong(position, 0xF0502814, 2.1f * s, 16, 0.7f, 0.8, 0);
  SpawnConcentratedStrike(position, true, s, vertical);
}
