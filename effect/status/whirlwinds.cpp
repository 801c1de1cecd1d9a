/*
 * Builds whirlwinds, fire spirals, wind vortices and thunder hits out of many short-lived pieces,
 * all created in one call. The loops work out where and when each piece appears; the delay goes
 * into the piece's recipe, a helper's argument or a clock set below zero, so nothing here runs
 * again later. SpawnFireSpiralRings adds to SpawnFireSpiral, and the two vortex functions share
 * wind_vortex. Random values are drawn in sequence from shared generators, so moving a draw
 * changes the values that later ones get.
 */
#include "effect/status/whirlwinds.h"

#include <cmath>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/fire_bottles.h"
#include "effect/status/downer_cure.h"

namespace {

constexpr float kWhirlPi = static_cast<float>(kEffectPi);

void whirl_sound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

// +1 or -1 by one bit of the shared engine.
float random_sense() { return (ostrel::Xorshift::xor128_next() & 1u) != 0 ? -1.0f : 1.0f; }

// A "wind_00" streak lying flat on the floor, widening threefold or more
// while it turns at a random rate either way, `delay` late.
void flat_streak(const D3DXVECTOR3& at, float width, float grow, std::uint32_t color, int layer, double life,
                 double delay) {
  const float rotation = 2 * kWhirlPi * SpawnFraction();
  // The sense is drawn before the rate: two draws in one expression would
  // come in whichever order the compiler chose.
  const float sense = random_sense();
  // A fraction of 0.5 gives a rate of 0.75 one way or the other; the 0.5 added keeps a streak from
  // standing nearly still.
  const float rate = sense * (0.5f * SpawnFraction() + 0.5f);
  const PieceTrack widen{kTrackSize, LerpVec2, EaseSqrt, {grow * width, grow * width}};
  const PieceTrack spin{kTrackRotation, VelocityFloat, EaseLinear, {rate}};
  const PieceRecipe recipe{"wind_00", layer, life, {widen, spin}, true, 0.2f, 0.6f, EaseLinear, true, delay};
  BuildPrimitivePiece(recipe, BillboardDesc(rotation, at, width, width, color, nullptr), 1, D3DXVECTOR3(0, 1, 0));
}

// A fire of the spiral: the colours every fire here shares.
void spiral_fire(const D3DXVECTOR3& at, float width, float height, float ball_size, float reach, int balls,
                 double life, double delay) {
  auto* fire = new efEffect::CFire(at, width, height, ball_size, reach, balls, 0xA0C85032, 0xC8F0321F, false, 0.04, life);
  // The fire takes no delay argument, so its clock is set back instead.
  fire->m_time = -delay;
}

// One streak of a vortex step, standing or lying flat.
void vortex_piece(const PieceRecipe& recipe, const BillboardDesc& desc, bool flat) {
  if (flat)
    BuildPrimitivePiece(recipe, desc, 0, D3DXVECTOR3(0, 1, 0));
  else
    BuildBillboardPiece(recipe, desc);
}

// Each step is a streak that grows from s to 2s while turning to -1.3 pi, followed by a fainter
// one that starts at that size and angle and widens to 3.2s. The sizes and angles must match, or
// the change from one to the other would show as a jump. With a count of 0 or less nothing is
// made.
void wind_vortex(const D3DXVECTOR3& p, std::uint32_t main, std::uint32_t faint, int count, float extra, float s,
                 bool flat) {
  const float turned = -1.3f * kWhirlPi;
  for (int i = 0; i < count; ++i) {
    const double delay = 0.05 * i;
    const PieceTrack grow{kTrackSize, TrackTwoStage, EaseLinear, {2 * s, 2 * s}, {0.2f, 2 * s}};
    const PieceTrack turn{kTrackRotation, TrackTowardWithinFloat, EaseLinear, {turned}, {0.2f}};
    const PieceRecipe first{"wind_00", 5, 0.6, {grow, turn}, true, 0.1f, 0.7f, EaseLinear, false, delay};
    vortex_piece(first, BillboardDesc(-0.4f * kWhirlPi, p, s, s, main, nullptr), flat);
    const PieceTrack widen{kTrackSize, LerpVec2, EaseLinear, {3.2f * s, 3.2f * s}};
    // The tracks of the first streak use 0.2, and 0.2 of its 0.6 s life is the 0.12 s after which
    // this one starts. Change the life or that share and this delay must follow.
    const PieceRecipe second{"wind_00", 5, 0.6, {widen}, true, 0, 0.5f, EaseLinear, false, delay + 0.12};
    vortex_piece(second, BillboardDesc(turned, p, 2 * s, 2 * s, faint, nullptr), flat);
    if (extra > 0) {
      const PieceTrack spread{kTrackSize, LerpVec2, EaseSqrt, {2 * s * extra, 2 * s * extra}};
      const PieceRecipe third{"wind_00", 5, 0.6, {spread}, true, 0, 0.5f, EaseLinear, false, delay + 0.12};
      vortex_piece(third, BillboardDesc(turned, p, 2 * s, 2 * s, 0x50FFFFFF, nullptr), flat);
    }
  }
}

}  // namespace

// The scale acts on the streaks' width and the cure glows; the column's height of 12, its radius
// and the sparkles' size are fixed.
void SpawnRisingWhirlwind(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  constexpr float kRadius = 11;
  for (int k = 0; k < 100; ++k) {
    // One fraction sets both height and delay, which makes the column rise: k = 50 puts streaks at
    // height 6, at 0.5 s and again at 0.8 s.
    const float f = static_cast<float>(k) / 100;
    for (int j = 0; j < 2; ++j) {
      const float w = (2 * SpawnFraction() + 4) * s;
      flat_streak(position + D3DXVECTOR3(0, 12 * f, 0), w, 4, 0x3CFFFFFF, 2, 0.5, f + 0.3 * j);
    }
  }
  for (int i = 0; i < 30; ++i) {
    const float theta = 2 * kWhirlPi * SpawnFraction();
    const float rho = (0.4f * SpawnFraction() + 0.8f) * kRadius;
    for (int k = 0; k < 50; ++k) {
      // The height below comes from this whole delay, so later spirals also start higher: spiral
      // 10 begins at 0.5 s and about 3.5 up.
      const double t = 0.007 * k + 0.05 * i;
      // The last sparkle, k = 49, is about 0.8 radians further round than the first.
      const float phi = theta + 3 * kWhirlPi * 0.003f * static_cast<float>(k) / 1.7f;
      // Flipping x and z together moves the sparkle to the opposite side of the axis, so each
      // spiral is scattered over two facing strands.
      const float side = (ostrel::random_range(ostrel::random_range_full) & 1) != 0 ? -1.0f : 1.0f;
      const D3DXVECTOR3 at = position + D3DXVECTOR3(side * std::cos(phi) * rho, 12 * static_cast<float>(t) / 1.7f,
                                                    side * std::sin(phi) * rho);
      const float size = (0.6f * SpawnFraction() + 0.4f) * 0.6f;
      const float rotation = 2 * kWhirlPi * SpawnFraction();
      const double life = (0.3 * SpawnFraction() + 0.5) * 2;
      const D3DXVECTOR3 sunk = at - D3DXVECTOR3(0, 1 + SpawnFraction(), 0);
      const float sense = random_sense();
      const float turn = sense * (2 * kWhirlPi - kWhirlPi * SpawnFraction());
      // Twinkling up to about 200 of 255: five flashes over the life.
      const std::uint32_t g = ostrel::Xorshift::xor128_next();
      // Whole-number arithmetic gives 100 to 199 before the division by 255. The recipe's colour
      // has alpha 0, so this track alone makes the sparkle visible.
      const float peak = static_cast<float>((128 + g % 127) * 200 / 255) / 255;
      const PieceTrack sink{kTrackPosition, LerpVec3, EaseSquare, {sunk.x, sunk.y, sunk.z}};
      const PieceTrack spin{kTrackRotation, LerpFloat, EaseLinear, {rotation + turn}};
      const PieceTrack twinkle{kTrackAlpha, LerpFloat, EaseAbsSinFive, {peak}};
      const PieceRecipe recipe{"cross_00", 5, life, {sink, spin, twinkle}, false, 0, 0.7f, EaseLinear, true, t};
      // The vertex manager multiplies the step by the time scale even while the clock is below
      // zero, so a wait shortens as the life does: 0.9 s passes in 0.6 s.
      if (CBillboard* b = BuildBillboardPiece(recipe, BillboardDesc(rotation, at, size, size, 0x006464C8, nullptr)))
        b->m_timeScale = 1.5;
    }
  }
  for (int i = 0; i < 2; ++i) {
    auto* cure = new efEffect::CCureBadStatus(position + D3DXVECTOR3(0, 3.6f * static_cast<float>(i), 0), 0x78FFFFFF,
                                              16 * s, 2 * s);
    cure->m_time = -0.5 * i;
  }
  for (const char* name : {"ef048", "ef071", "ef075"}) whirl_sound(name);
  whirl_sound("ef108", 0.3);
  whirl_sound("ef112", 0.3);
  whirl_sound("ef121");
}

void SpawnFireSpiral(const D3DXVECTOR3& position, float scale, double speed) {
  const float s = scale;
  // A speed of 0 or less counts as 1, which keeps the divisions below from giving infinite or
  // negative delays. Only delays are divided; the pieces' lives stay the same.
  const double v = speed > 0 ? speed : 1.0;
  for (int k = 0; k <= 50; ++k) {
    // Fifty steps at 25 to the turn make two full turns, starting on the positive z side.
    const float a = 2 * kWhirlPi * static_cast<float>(k) / 25 + kWhirlPi / 2;
    // The square root makes the spiral close slowly at first and fast at the end: 23s at k = 0,
    // 13.8s at k = 32 and 0 at k = 50.
    const float rho = 23 * s * std::sqrt(1 - static_cast<float>(k) / 50);
    const D3DXVECTOR3 out(std::cos(a) * rho, 0, std::sin(a) * rho);
    const double delay = 0.04 * k / v;
    // Each step is mirrored through the centre to give two arms. At k = 50 both points are the
    // centre itself, so the big fire is made twice in one place.
    for (const D3DXVECTOR3& at : {position + out, position - out}) {
      if (k < 50)
        spiral_fire(at, 1.2f * s, 1.5f * s, 0, 0, 0, 0.7, delay);
      else
        spiral_fire(at, 5 * s, 5 * s, 0.6f, 13.5f, 36, 1.6, delay);
    }
  }
  // 2.0 / v is the delay of step 50, 0.04 * 50 / v, so these sounds start with the big fires. A
  // change to the step count or spacing has to be carried over here and to the later delays.
  for (const char* name : {"ef063", "ef064", "ef704", "ef703", "ef077b", "ef078b", "ef929b", "ef082"})
    whirl_sound(name, 2.0 / v);
  for (int i = 0; i < 20; ++i) {
    const D3DXVECTOR3 at = position + D3DXVECTOR3(0, (2.5f * SpawnFraction() + 0.5f) * s, 0);
    const float w = (3 * SpawnFraction() + 9) * s;
    flat_streak(at, w, 3, 0x64C85032, 5, 0.7, (2 + 0.2 * SpawnFraction()) / v);
  }
  const D3DXVECTOR3 burst = position + D3DXVECTOR3(0, 3 * s, 0);
  // The ring waves follow the big fires by 0.2 to 0.3 s, divided by the speed.
  for (int i = 0; i < 3; ++i)
    if (CEffectModel* ring = SpawnRingWaveNoDepth(burst, 0xC8C86432, 32 * s, 0xC8C85032, 0.3f, 0.5))
      ring->m_time = -(2.2 + 0.05 * i) / v;
  for (const std::uint32_t color : {0x78FFFFFFu, 0x78C85032u}) {
    auto* gather = new efEffect::CConcentrate(burst, color, 5, 0.15, 0.005, 24 * s, 0.2f);
    gather->m_time = -2.2 / v;
  }
  for (int i = 0; i < 2; ++i)
    for (const char* name : {"ef077", "ef147", "ef148"}) whirl_sound(name, 0.8 * i / v);
}

void SpawnFireSpiralRings(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  // At speed 2 the big centre fires come at 1.0 s, so the first ring at 1.2 s follows them and the
  // sounds at 1.0 s go with them.
  SpawnFireSpiral(position, s, 2.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 8; ++j) {
      // Fires stand 45 degrees apart, and the middle ring is turned by half of that so its fires
      // face the gaps of its neighbours. The radii are 6, 12 and 18 times the scale.
      const float b = kWhirlPi / 4 * static_cast<float>(j) + (i % 2 == 1 ? kWhirlPi / 8 : 0);
      const D3DXVECTOR3 at = position + D3DXVECTOR3(std::cos(b), 0, std::sin(b)) * (6 * static_cast<float>(i + 1) * s);
      spiral_fire(at, 2.4f * s, 3 * s, 0, 0, 24, 0.8, 1.2 + 0.15 * i);
    }
  whirl_sound("ef078b", 1.0);
  whirl_sound("ef079", 1.0);
}

void SpawnWindVortex(const D3DXVECTOR3& position, std::uint32_t color, int count, float extra, float scale) {
  // Two fifths of the alpha: 200 becomes 80, the same pair SpawnFlatWindVortex writes out as 0xC8
  // and 0x50.
  const std::uint32_t faint = WithAlpha(color, (color >> 24) * 2 / 5);
  wind_vortex(position, color, faint, count, extra, scale, false);
}

void SpawnFlatWindVortex(const D3DXVECTOR3& position, float extra, float scale) {
  wind_vortex(position, 0xC8C85032, 0x50C85032, 3, extra, scale, true);
}

void SpawnThunderHit(const D3DXVECTOR3& position, float scale, double delay) {
  const float s = scale;
  const double start = delay + 0.1;
  for (int i = 0; i < 2; ++i)
    if (CEffectModel* ring = SpawnRingWaveNoDepth(position, 0x64969632, 0.7f * s, 0x506464C8, 1.0f, 0.4))
      ring->m_time = -(start + 0.07 * i);
  for (int i = 0; i < 2; ++i) {
    const PieceTrack grow{kTrackSize, LerpVec2, EaseSqrt, {1.4f * s, 1.4f * s}};
    // The flash grows from size 0 and lives 0.2 s, so the second, 0.05 s later, opens inside the
    // first.
    const PieceRecipe flash{"hit1", 5, 0.2, {grow}, true, 0, 0.7f, EaseLinear, false, start + 0.05 * i};
    BuildBillboardPiece(flash, BillboardDesc(0, position, 0, 0, 0xC8A0A032, nullptr));
  }
  // These two helpers take the start as an argument, so no clock is set back here.
  SpawnHitStreaksToward(position, 0xC8FFD700, 0.7f * s, 0.1f, 1.0, start);
  SpawnThunderBolts(position, 0.6f * s, start, 0.1);
  whirl_sound("ef044");
  whirl_sound("ef048");
}
