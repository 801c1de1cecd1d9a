/*
 * Turns a position, a scale and a few choices into groups of billboards, light pillars and
 * elemental hits, and queues the sounds that go with them. Nothing here waits or updates: every
 * piece is created at once, and its place in the sequence comes from a delay, given in its recipe
 * or set as a negative clock. Sounds get the same delays so that they stay in step with their
 * pieces. Sizes and distances mostly derive from the scale. The helpers at the top make single
 * pillars and single hits, which the public functions repeat along rays, rings and lines.
 */
#include "effect/status/magic_circles.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/explosion.h"
#include "effect/kit/fire_bottles.h"
#include "effect/kit/rising_aura.h"
#include "effect/kit/wind_sonic.h"
#include "effect/status/crush_field.h"
#include "effect/status/ice_crystals.h"
#include "effect/status/thunder_grid.h"

namespace {

constexpr float kCirclePi = static_cast<float>(kEffectPi);

// Takes the delay before the volume, the reverse of PlaySoundEffect, because most calls here
// change only the delay.
void circle_sound(const char* name, double delay = 0, int volume = 100) { PlaySoundEffect(name, volume, delay); }

// A colour channel from a fraction: clamped to 0..1, times 255, rounded.
std::uint32_t channel(float f) { return static_cast<std::uint32_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); }

std::uint32_t argb(float a, float r, float g, float b) {
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// A silent light pillar of size s, `delay` late.
void pillar(const D3DXVECTOR3& at, std::uint32_t color, float s, double delay) {
  auto* upper = new efEffect::CUpper(at, color, 1.0f, false, 5, s);
  // The delay is a clock that starts below zero: the pillar begins once its time has climbed to 0.
  upper->m_time = -delay;
}

// What one element hit makes at a point, with its own sounds after its delay.
void element_hit(ElementKind kind, const D3DXVECTOR3& at, float z, double delay) {
  // Here z is the size of this one hit, which shrinks along a line, and each kind derives its own
  // measures from it. The constant added to most of them keeps a small hit from vanishing.
  switch (kind) {
    case ElementKind::kFire: {
      const float w = 0.8f * z + 0.1f;
      auto* fire = new efEffect::CFire(at, w, w, w / 7, 3 * w, 10, 0xA0C85032, 0xC8F0321F, true, 0.035, 1.4);
      fire->m_time = -delay;
      circle_sound("ef063", delay);
      circle_sound("ef064", delay);
      break;
    }
    case ElementKind::kStrike:
      // Three bursts start 0, 0.09 and 0.18 s after the delay, each with its own sound.
      for (int i = 0; i < 3; ++i) {
        SpawnStrikeBurst(at, z + 0.1f, delay + 0.09 * i);
        circle_sound("ef105", delay + 0.09 * i);
      }
      break;
    case ElementKind::kWind:
      new efEffect::CWindSonic(at, 1.1f * z + 0.3f, true, 0.6f, delay);
      circle_sound("ef933", delay);
      circle_sound("ef810", delay);
      break;
    case ElementKind::kThunder: {
      const float strength = 0.28f * z + 0.1f;
      SpawnThunderGrid(at, 2, strength, false, true, 1.0f, 2 * strength, true, delay);
      circle_sound("ef153", delay);
      circle_sound("ef931", delay);
      break;
    }
    case ElementKind::kCrush:
      SpawnCrushDiamond1(at, 1.5f * z + 3, delay);
      circle_sound("ef060", delay);
      circle_sound("ef061", delay);
      break;
    // The only kind that makes a piece without queueing a sound beside it.
    case ElementKind::kIce: {
      const float q = 0.2f * z + 0.1f;
      SpawnIceCrystalCluster(at, 0.6f * q, 0.9f * q, 0, 1.0f, 4 * q, delay);
      break;
    }
    case ElementKind::kNone:
      break;
  }
}

// The louder line's extra sounds: the first list from two rows on, the
// second from three.
void element_line_sounds(ElementKind kind, int rows) {
  // The flags build on each other: three rows set both, so the second list plays on top of the
  // first.
  const bool two = rows >= 2, three = rows >= 3;
  switch (kind) {
    case ElementKind::kFire:
      if (two) circle_sound("ef704");
      if (three) {
        circle_sound("ef703");
        circle_sound("ef077", 0, 90);
      }
      break;
    case ElementKind::kStrike:
      if (two) circle_sound("ef933");
      if (three) {
        for (const char* name : {"ef060", "ef061", "ef082"}) circle_sound(name);
        circle_sound("ef077", 0, 90);
      }
      break;
    case ElementKind::kWind:
      if (two) circle_sound("ef121");
      if (three) circle_sound("ef077", 0, 90);
      break;
    case ElementKind::kThunder:
      if (two) {
        circle_sound("ef153");
        circle_sound("ef931");
        circle_sound("ef930b", 0, 95);
      }
      if (three) circle_sound("ef803");
      break;
    case ElementKind::kCrush:
      if (two)
        for (const char* name : {"ef073", "ef810", "ef803", "ef806"}) circle_sound(name);
      if (three) circle_sound("ef077", 0, 90);
      break;
    case ElementKind::kIce:
      if (two) {
        circle_sound("ef806");
        circle_sound("ef803");
      }
      if (three) circle_sound("ef382", 0, 90);
      break;
    case ElementKind::kNone:
      break;
  }
}

}  // namespace

void SpawnTwinMagicCircles(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  static constexpr struct {
    const char* texture;
    int layer;
    std::uint32_t color;
    float turns;
  } kCircles[4] = {{"magic_01", 5, 0xDCC86432, 1},
                   {"magic_01", 6, 0x78000000, 1},
                   {"magic_02", 5, 0xDCC83232, -1},
                   {"magic_02", 6, 0x78000000, -1}};
  // Each texture appears twice, coloured and in translucent black. Both copies share the size and
  // the sign of the turn, so the dark one stays aligned while the other texture turns the opposite
  // way.
  for (const auto& circle : kCircles) {
    const PieceTrack grow{kTrackSize, TrackTowardWithin, EaseSqrt, {2 * s, 2 * s}, {0.6f}};
    const PieceTrack turn{kTrackRotation, TrackTowardWithinFloat, EaseRoot8, {circle.turns * 4 * kCirclePi}, {0.6f}};
    const PieceRecipe recipe{circle.texture, circle.layer, 2.0, {grow, turn}, true, 0.2f, 0.8f, EaseLinear, false};
    BuildBillboardPiece(recipe, BillboardDesc(0, position, s, s, circle.color, nullptr));
  }
  const PieceTrack glow_grow{kTrackSize, LerpVec2, EaseSqrt, {2.6f * s, 2.6f * s}};
  // Starts at 1.2 s from 2 s, the size the circles grow to, and lasts 0.7 s, so it is gone at 1.9
  // s, just before they end.
  const PieceRecipe glow{"magic_01", 5, 0.7, {glow_grow}, true, 0.1f, 0.5f, EaseLinear, false, 1.2};
  BuildBillboardPiece(glow, BillboardDesc(0, position, 2 * s, 2 * s, 0x50C86432, nullptr));
  circle_sound("ef096b");
  circle_sound("ef098");
}

void SpawnPentagramPillars(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  const float radius = 16 * s;
  const PieceRecipe floor{"magic_00", 5, 2.5, {}, true, 0.4f, 0.8f};
  // The piece may come back null, so the change of colour is set only on a circle that was made.
  if (CPrimitive* circle = BuildPrimitivePiece(floor, BillboardDesc(0, position, radius, radius, 0xC8C83232, nullptr),
                                               1, D3DXVECTOR3(0, 1, 0)))
    LerpColorTo(circle, 0xC832C832, EaseLinear);
  // The five points of the star, in the order the rays are drawn.
  static constexpr float kStar[5] = {static_cast<float>(kEffectPi / 2), 5.3407f, 2.8274f, 6.5973f, 4.0841f};
  // Eleven steps on five rays make 55 pillars. At k = 0 all five stand on the centre, and at k =
  // 10 they reach the rim 0.5 s later.
  for (int k = 0; k <= 10; ++k) {
    const float f = static_cast<float>(k) / 10;
    // The base colour leaves the green byte at 0 for the OR to fill: it runs from 0x32 at the
    // centre to 0x50 at the rim.
    const std::uint32_t color = 0xC8C80032u | channel(0.196f + 0.1176f * f) << 8;
    for (float a : kStar)
      pillar(position + D3DXVECTOR3(std::cos(a), 0, std::sin(a)) * f * radius, color, s, 0.5 * f);
  }
  // The angle covers the whole circle while each step also sets the opposite point, so each of the
  // 50 places gets two pillars. Step 0 and step 25 share theirs, 1 s apart and in different
  // colours, as the ring fades from red to green. The last pair starts at 1.96 s.
  for (int k = 0; k < 50; ++k) {
    const float f = static_cast<float>(k) / 50;
    const float a = 2 * kCirclePi * static_cast<float>(k) / 50 + kCirclePi / 2;
    const std::uint32_t color = argb(0.784f, 0.784f - 0.588f * f, 0.196f + 0.588f * f, 0.196f);
    const D3DXVECTOR3 rim = D3DXVECTOR3(std::cos(a), 0, std::sin(a)) * radius;
    pillar(position + rim, color, s, 0.04 * k);
    pillar(position - rim, color, s, 0.04 * k);
  }
  // The pillars are silent, so these few sounds serve all 155 of them.
  circle_sound("ef064", 0.15);
  circle_sound("ef109");
  circle_sound("ef802");
  circle_sound("ef104");
  circle_sound("ef104", 0.5);
}

std::uint32_t CharmColor(int variant) {
  static constexpr std::uint32_t kColors[7] = {0xFFFA5A32, 0xFF5A5AFF, 0xFF6EDC6E, 0xFFF0F032,
                                               0xFF7832F0, 0xFFFAA032, 0xFF64B4FA};
  // Variants count from 1 and the table from 0; the range check comes before the index, so 0 or 8
  // never reads outside it.
  return variant >= 1 && variant <= 7 ? kColors[variant - 1] : 0xFFFFFFFF;
}

// The flight and the landing are separate pieces: the thrown one lives 0.7 s, and its successors
// are delayed to the moment it ends. With a delay of 0.16 that is 0.86 s, which is also returned
// so that the caller can time its sounds.
double ThrowCharm(const D3DXVECTOR3& position, int variant, bool stuck, float scale, double delay) {
  const float s = scale;
  const std::uint32_t c = CharmColor(variant);
  const double landed = delay + 0.7;
  // Spinning in from large to its size, turned to lie at an eighth of a turn.
  const PieceTrack shrink{kTrackSize, LerpVec2, EaseLinear, {0.5f * s, s}};
  const PieceTrack spin{kTrackRotation, LerpFloat, EaseLinear, {-kCirclePi / 4}};
  const PieceRecipe thrown{"fuda", 2, 0.7, {shrink, spin}, true, 0.1f, 1.0f, EaseLinear, false, delay};
  // From 8.6394, or 2.75 pi, down to -pi/4 is a spin of one and a half turns.
  BuildBillboardPiece(thrown, BillboardDesc(8.6394f, position, 1.5f * s, 3 * s, c, nullptr));
  // Must match the end of the shrink and spin tracks, or the charm would jump when the next piece
  // takes over.
  const BillboardDesc lying(-kCirclePi / 4, position, 0.5f * s, s, c, nullptr);
  if (!stuck) {
    const D3DXVECTOR3 fallen = position - D3DXVECTOR3(0, 1.5f * s, 0);
    const PieceTrack drop{kTrackPosition, LerpVec3, EaseSquare, {fallen.x, fallen.y, fallen.z}};
    const PieceTrack tip{kTrackRotation, LerpFloat, EaseLinear, {-kCirclePi / 2}};
    const PieceRecipe dropping{"fuda", 2, 0.7, {drop, tip}, true, 0, 0.7f, EaseLinear, false, landed};
    BuildBillboardPiece(dropping, lying);
    return landed;
  }
  const PieceRecipe staying{"fuda", 2, 0.7, {}, true, 0, 0.7f, EaseLinear, false, landed};
  BuildBillboardPiece(staying, lying);
  // A second copy at half alpha swells from the charm's own size to 1.4 times it, while the first
  // stays still beneath the same 0.7 s.
  const PieceTrack swell{kTrackSize, LerpVec2, EaseSqrt, {0.7f * s, 1.4f * s}};
  const PieceRecipe glow{"fuda", 2, 0.7, {swell}, true, 0, 0.7f, EaseLinear, false, landed};
  BillboardDesc glowing = lying;
  glowing.color = WithAlpha(c, 0x80);
  BuildBillboardPiece(glow, glowing);
  for (int i = 0; i < 2; ++i)
    if (CBillboard* flash = SpawnTexturedBillboardSqrt("cross_01", position, 0.4, 2 * s, WithAlpha(c, 0x80), 5))
      flash->m_time = -(landed + 0.08 * i);
  return landed;
}

// Only the last charm's landing time is kept: three charms start at 0, 0.08 and 0.16 s, so the
// sounds come at 0.86 s. With a count of 0 the time stays 0 and the sounds play at once.
void ThrowCharms(const D3DXVECTOR3& position, int variant, bool stuck, float scale, int count) {
  double last = 0;
  for (int i = 0; i < count; ++i) last = ThrowCharm(position, variant, stuck, scale, 0.08 * i);
  circle_sound("ef037", last);
  if (stuck) {
    circle_sound("ef906", last, 90);
    circle_sound("ef014", last);
  } else {
    circle_sound("se023", last);
  }
}

void SpawnElementLine(const D3DXVECTOR3& position, ElementKind kind, int rows, float scale) {
  if (kind == ElementKind::kNone) return;
  const float s = scale;
  // The spacing follows the full scale and not the shrinking hit size, so the steps stay even; a
  // scale of 2 still puts them 4 apart.
  const float e = std::max(4.0f, s);
  element_hit(kind, position, s, 0);
  // Each step out along x is smaller and 0.18 s later; two rows reach two
  // steps, three rows three.
  const int steps = rows >= 3 ? 3 : rows >= 2 ? 2 : 0;
  for (int step = 1; step <= steps; ++step) {
    const D3DXVECTOR3 along(e * static_cast<float>(step), 0, 0);
    // With a scale of 10 and three rows, the pairs lie 10, 20 and 30 out with sizes 9, 8 and 7, at
    // 0.18, 0.36 and 0.54 s.
    const float z = (1.0f - 0.1f * static_cast<float>(step)) * s;
    element_hit(kind, position + along, z, 0.18 * step);
    element_hit(kind, position - along, z, 0.18 * step);
  }
  element_line_sounds(kind, rows);
}

void SpawnBlinkFlashes(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  constexpr double kStep = 0.13 / 3;
  for (int i = 0; i < 3; ++i) {
    const PieceRecipe glow{"circle_02", 5, 0.13, {}, true, 0.2f, 0.9f, EaseLinear, false, kStep * i};
    BuildBillboardPiece(glow, BillboardDesc(0, position, s, s, 0xFFFFFFFF, nullptr));
    // The rings begin 0.104 s after their glows, so all three glows have started, the last at
    // 0.087 s, before the first ring shows. The last ring ends at about 0.32 s.
    const PieceRecipe ring{"circle_11", 5, 0.13, {}, true, 0.2f, 0.9f, EaseLinear, false, 0.104 + kStep * i};
    BuildBillboardPiece(ring, BillboardDesc(0, position, s, s, 0xA0FFFFFF, nullptr));
  }
}
