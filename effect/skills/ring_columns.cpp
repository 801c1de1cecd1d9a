/*
 * Builds short-lived light effects out of timed billboards: the spawn functions create the pieces,
 * set their tracks and keep no pointer to them. The two composite columns call SpawnRingColumn for
 * the rings and SpawnColumnStreak for the rising streaks, then play one shared set of sounds. A
 * piece is made late by giving it a negative m_time, so a whole staggered sequence is laid out in
 * a single call. AddTexturedBillboard may return null, so each result is checked before its tracks
 * or fields are touched.
 */
#include "effect/skills/ring_columns.h"

#include <cmath>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kColumnTwoPi = static_cast<float>(2 * kEffectPi);

void column_sounds() {
  for (const char* name : {"ef805", "ef071", "ef108"}) PlaySoundEffect(name, 100, 0);
}

}  // namespace

// A zero duration counts as finished and a null curve as linear. The sine is zero at f = 0 and f =
// 1, so the path starts on base and, with a curve that ends at 1, lands on a whatever b holds. At
// f = 0.5 the swing is 0.6 * sin(1.5 pi) = -0.6, which puts the point 0.6 of b to the other side
// of the halfway mark.
bool TrackWobbleTo(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float* b) {
  const double f = duration != 0 ? time / duration : 1;
  const double e = user.curve ? user.curve(f) : f;
  const double swing = (0.2 + 0.8 * f) * std::sin(3 * kEffectPi * f);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(base[i] + (a[i] - base[i]) * e + b[i] * swing);
  return true;
}

// Ring i sits at i tenths of the height and starts 0.06 * i seconds late, so the column builds
// from the foot up. For a height of 9 the last ring is at 8.1 and starts after 0.54 s; no ring
// reaches the full height.
void SpawnRingColumn(const D3DXVECTOR3& position, const char* texture, float size, float height) {
  for (int i = 0; i < 10; ++i) {
    const double d = 0.06 * i;
    const BillboardDesc desc(static_cast<float>(d), position + D3DXVECTOR3(0, height * i / 10, 0), size, size,
                             0x502828C8, nullptr);
    CBillboard* ring =
        AddTexturedBillboard(texture, new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, 1.4));
    if (!ring) continue;
    // The ring was made at angle d, so each one turns by the same 0.4 from its own start.
    LerpRotationTo(ring, static_cast<float>(d + 0.4), EaseLinear);
    FadeAlpha(ring, 0.1f, 0.7f);
    ring->m_time = -d;
  }
}

void SpawnColumnStreak(const D3DXVECTOR3& position, float radius, float height, float width, double delay) {
  const double life = 0.8 + 0.4 * RandomUnit();
  const float a = kColumnTwoPi * SpawnFraction();
  const float k = 1 + 0.20000005f * SpawnFraction();
  // The square root spreads the streaks evenly over the disc's area; a plain fraction would crowd
  // them at the centre. The factor k lets some land up to a fifth outside the radius.
  const float rho = std::sqrt(SpawnFraction()) * k * radius;
  const D3DXVECTOR3 start = position + D3DXVECTOR3(rho * std::cos(a), height / 5, rho * std::sin(a));
  const BillboardDesc desc(0, start, 0, 0, 0x646464C8, nullptr);
  CBillboard* streak = AddTexturedBillboard("ball_02", new CBillboard(life, desc, 5));
  // Drawn ahead of the null check, so a refused streak uses up as many random numbers as an
  // accepted one.
  const float rise = SpawnFraction();
  if (!streak) return;
  LerpSizeTo(streak, width, 4 * width, EaseLinear);
  // The climb is 0.8 to 1.6 heights from a start already a fifth up: for a height of 9, from 1.8
  // to somewhere between 9 and 16.2.
  LerpPositionTo(streak, start + D3DXVECTOR3(0, height * (0.8f + 0.8f * rise), 0), EaseLinear);
  FadeAlpha(streak, 0.1f, 0.8f);
  streak->m_time = -delay;
}

void SpawnRingColumnDouble(const D3DXVECTOR3& position, float scale) {
  SpawnRingColumn(position, "s_ring0", scale, 9.0f);
  // Ten pairs 0.05 s apart, the last pair 0.45 s late.
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 2; ++k) SpawnColumnStreak(position, scale, 9.0f, scale / 6, 0.05 * i);
  column_sounds();
}

// Five thin columns stand 72 degrees apart on a circle of 0.6 * scale, the first towards +z, with
// a wider one in the middle. That makes 60 rings and 30 streaks in one call.
void SpawnRingColumnCluster(const D3DXVECTOR3& position, float scale) {
  for (int i = 0; i < 5; ++i) {
    const float t = kColumnTwoPi * i / 5;
    SpawnRingColumn(position + D3DXVECTOR3(std::sin(t), 0, std::cos(t)) * (0.6f * scale), "s_ring0", 0.4f * scale,
                    9.0f);
  }
  SpawnRingColumn(position, "circle_04", 0.6f * scale, 9.0f);
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 3; ++k) SpawnColumnStreak(position, 0.6f * scale, 9.0f, 0.1f * scale, 0.05 * i);
  column_sounds();
  PlaySoundEffect("ef107", 100, 0);
}

void SpawnWobbleBubble(const D3DXVECTOR3& position, float scale) {
  const float z = (0.4f + 0.20000002f * SpawnFraction()) * scale;
  const BillboardDesc desc(0, position, 0.2f * z, 0.2f * z, 0xC8C86496, nullptr);
  auto* bubble = new CBBSprite(1.8, desc, 5);
  bubble->m_sheet.mode = 2;
  bubble->m_sheet.duration = 1.8;
  // The cell size is one over the columns and rows, and the frame count is their product, so these
  // values have to change together.
  bubble->m_sheet.cellWidth = 0.5f;
  bubble->m_sheet.cellHeight = 0.5f;
  bubble->m_sheet.columns = 2;
  bubble->m_sheet.rows = 2;
  bubble->m_sheet.frameCount = 4;
  bubble->m_sheet.firstFrame = 0;
  bubble->m_sheet.curve = EaseCube;
  CBillboard* held = AddTexturedBillboard("bubble_00", bubble);
  const std::int32_t draw = ostrel::random_range(ostrel::random_range_full);
  // Testing the remainder against 0 also works for a negative draw, whose odd remainder is -1.
  const float side = (draw % 2 == 0) ? -scale : scale;
  const float swing = (0.6f + 0.39999998f * SpawnFraction()) * side;
  if (!held) return;
  // The position track is filled in by hand because TrackWobbleTo needs a sideways vector in b as
  // well as the end point in a. The swing is along x alone, 0.6 to 1 times the scale to either
  // side, while the bubble climbs 4 * scale.
  BillboardTrack& path = held->m_tracks[kTrackPosition];
  path.interpolator = TrackWobbleTo;
  path.user.curve = EaseLinear;
  const D3DXVECTOR3 top = position + D3DXVECTOR3(0, 4 * scale, 0);
  path.a[0] = top.x;
  path.a[1] = top.y;
  path.a[2] = top.z;
  path.b[0] = swing;
  path.b[1] = 0;
  path.b[2] = 0;
  LerpSizeTo(held, z, z, EaseLinear);
}

// Layers flashes, streaks, two rings and twenty bubbles on one point. Distances travelled grow
// with the request's scale, but streak widths and bubble sizes do not.
void SpawnBubbleBurst(const EffectRequest& request) {
  const D3DXVECTOR3 p = request.position;
  const float s = request.scale;
  struct flash_t {
    const char* texture;
    float size;
  };
  for (const flash_t& f : {flash_t{"ball_02", 0.4f}, flash_t{"ball_02", 0.9f}, flash_t{"hit1", 1.2f}}) {
    const BillboardDesc desc(0, p, 0, 0, 0xDC3232C8, nullptr);
    CBillboard* flash = AddTexturedBillboard(f.texture, new CBillboard(0.2, desc, 5));
    if (!flash) continue;
    LerpSizeTo(flash, f.size * s, f.size * s, EaseSqrt);
    FadeAlpha(flash, 0, 0.7f);
    flash->m_depthTest = 0;
  }
  const float reach = 1.1f * s;
  for (int i = 0; i < 8; ++i) {
    const float r = kColumnTwoPi * SpawnFraction();
    const float h = (1.4f + 0.6999999f * SpawnFraction()) * 0.075f;
    const float length = (0.4f + 0.20000002f * SpawnFraction()) * reach * 1.7f;
    const BillboardDesc desc(r, p, h, 0, 0x8C6464C8, nullptr);
    auto* streak = static_cast<CPrimitive*>(
        AddTexturedBillboard("ball_03", new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, 0.21)));
    // The negative distance sends the streak against v, which AlignStreak still accepts as its
    // line. With s = 1 the reach is 1.1 and the travel 1.32 to 1.98.
    const float m = -(1.2f + 0.5999999f * SpawnFraction()) * reach;
    const float b = kColumnTwoPi * SpawnFraction();
    const float c = kColumnTwoPi * SpawnFraction();
    const D3DXVECTOR3 v = DirectionFromAngles(c, b);
    const double delay = 0.03 * RandomUnit();
    if (!streak) continue;
    LerpSizeTo(streak, 0.5f * h, length, EaseLinear);
    LerpPositionTo(streak, p + v * m, EaseLinear);
    FadeAlpha(streak, 0, 0.8f);
    streak->m_depthTest = 0;
    streak->m_time = -delay;
    AlignStreak(streak, v);
  }
  for (int i = 0; i < 2; ++i)
    if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", p, 0.4, 1.5f * s, 0x646464C8, 5))
      ring->m_time = -0.05 * i;
  for (int i = 0; i < 20; ++i) {
    // The first ten bubbles are 0.28 to 0.42 in size, the other ten half that.
    const float f = i < 10 ? 1.0f : 0.5f;
    const float b = (1.4f + 0.6999999f * SpawnFraction()) * 0.2f * f;
    const BillboardDesc desc(0, p, b, b, 0xA0FFFFFF, nullptr);
    CBillboard* bubble = AddTexturedBillboard("Bubble_add", new CBillboard(0.49, desc, 5));
    const float m = -(1.2f + 0.5999999f * SpawnFraction()) * 1.4f * s;
    const float a1 = kColumnTwoPi * SpawnFraction();
    const float a2 = kColumnTwoPi * SpawnFraction();
    const double delay = 0.07 * RandomUnit();
    if (!bubble) continue;
    LerpPositionTo(bubble, p + DirectionFromAngles(a1, a2) * m, EaseSqrt);
    FadeAlpha(bubble, 0, 0.9f);
    bubble->m_depthTest = 0;
    bubble->m_time = -delay;
  }
  PlaySoundEffect("sb002", 100, 0);
  PlaySoundEffect("sb005", 100, 0);
}
