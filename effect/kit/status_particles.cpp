/*
 * Builds the billboards of glow bursts, bubbles, smoke and glow puffs and wind swirls, then leaves
 * them to run by themselves. Each spawner draws its random values, adds a textured billboard, and
 * sets tracks for movement, size, colour, rotation or fading as its look needs. Delays work
 * through the billboard's own clock, which starts below zero. The two puff functions share one
 * helper, and the wind column is made wholly of single swirls plus three sounds.
 */
#include "effect/kit/status_particles.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kStatusTwoPi = static_cast<float>(2 * kEffectPi);

// The puff of the arc spawns with its texture, spread and layer.
CBillboard* spawn_arc_puff(const char* texture, const D3DXVECTOR3& position, std::uint32_t color, float scale,
                           float spread, int layer, double duration, double start_time) {
  // Each random draw has a statement of its own, which fixes the order of the draws; inside one
  // expression C++ would leave that order open.
  const float r1 = SpawnFraction();
  const float g = (0.4f + 0.2f * r1) * scale;
  const float r2 = SpawnFraction();
  const float psi = kStatusTwoPi * r2;
  CBillboard* b =
      AddTexturedBillboard(texture, new CBillboard(duration, BillboardDesc(psi, position, g, g, color, nullptr), layer));
  // Without a billboard the remaining four draws are not taken, so later effects see a different
  // random sequence.
  if (!b) return nullptr;
  const float r3 = SpawnFraction();
  const float theta = kStatusTwoPi * r3;
  const float r4 = SpawnFraction();
  const float rho = spread * r4;
  const float r5 = SpawnFraction();
  const float k = -1.3f - 0.3f * r5;
  const float d = static_cast<float>(duration);
  const float c = std::cos(theta), s = std::sin(theta);
  // Dividing the velocity by d and the acceleration by d² keeps the path's shape the same for any
  // duration. Under v·t + a·t²/2 with k = -1.3, the puff ends at 1 - 0.65 = 0.35 of its sideways
  // throw, having turned back at about 0.77 of its life.
  const D3DXVECTOR3 v(rho * scale * c / d, scale / d, rho * scale * s / d);
  const float r6 = SpawnFraction();
  const D3DXVECTOR3 a(k * rho * scale * c / (d * d), (5.0f + 3.0f * r6) * scale / (d * d), k * rho * scale * s / (d * d));
  ThrowBallistic(b, v, a, EaseLinear);
  LerpSizeTo(b, 2.4f * g, 2.4f * g, EaseLinear);
  FadeAlpha(b, 0.2f, 0.6f);
  b->m_depthTest = 0;
  // Written to the clock as given: a caller that wants a delay passes it negative, while the delay
  // parameters below are negated here in the code.
  b->m_time = start_time;
  return b;
}

}  // namespace

CBBSprite* SpawnBubbleSprite(const D3DXVECTOR3& position, float size, std::uint32_t color, int layer) {
  auto* s = static_cast<CBBSprite*>(AddTexturedBillboard(
      "bubble_00", new CBBSprite(1.0, BillboardDesc(0, position, size, size, color, nullptr), layer)));
  if (s) s->m_sheet = SpriteSheetAnim{2, 1.0, 0.5f, 0.5f, 2, 2, 4, 0, EaseLinear};
  return s;
}

void SpawnGlowBallBurst(const D3DXVECTOR3& position, std::uint32_t color, float radius, int layer, double delay) {
  // The balls start at 60% of the colour's alpha and rise to all of it: 255 becomes 153 at first.
  const std::uint32_t start_color = WithAlpha(color, static_cast<std::uint32_t>((color >> 24) * 0.6));
  for (int i = 0; i < 30; ++i) {
    const float u1 = SpawnFraction();
    const float theta = kStatusTwoPi * u1;
    const float u2 = SpawnFraction();
    // The distance is linear in the fraction, so evenly spread fractions crowd the balls towards
    // the centre of the disc.
    const float rho = radius * u2;
    const D3DXVECTOR3 start = position + D3DXVECTOR3(rho * std::cos(theta), 0, rho * std::sin(theta));
    const float u3 = SpawnFraction();
    const float g = (0.2f + 0.2f * u3) * radius;
    CBillboard* b = AddTexturedBillboard(
        "ball_02", new CBillboard(0.7, BillboardDesc(0, start, g, 2 * g, start_color, nullptr), layer));
    if (!b) continue;
    const float u4 = SpawnFraction();
    LerpPositionTo(b, start + D3DXVECTOR3(0, radius * (6.0f + 1.5f * u4), 0), EaseSquare);
    LerpSizeTo(b, 3 * g, 6 * g, EaseLinear);
    LerpColorTo(b, color, EaseLinear);
    FadeAlpha(b, 0.1f, 0.7f);
    // With a delay of 0.5 the last ball (i = 29) starts at -0.79.
    b->m_time = -(0.01 * i + delay);
  }
}

CBillboard* SpawnArcSmokePuff(const D3DXVECTOR3& position, std::uint32_t color, float scale, float spread, int layer,
                              double duration, double start_time) {
  return spawn_arc_puff("smoke_00", position, color, scale, spread, layer, duration, start_time);
}

CBillboard* SpawnArcGlowPuff(const D3DXVECTOR3& position, std::uint32_t color, float scale, double duration,
                             double start_time) {
  return spawn_arc_puff("ball_02", position, color, scale, 5.0f, 5, duration, start_time);
}

bool SpawnWindSwirl(const D3DXVECTOR3& centre, float start_size, float end_size, float radius, float start_azimuth,
                    double duration, double delay) {
  // Two random bits mirror the texture on either axis: p = 1, q = 0 gives the rectangle {1, 0, 0,
  // 1}.
  const float p = static_cast<float>(ostrel::Xorshift::xor128_next() & 1);
  const float q = static_cast<float>(ostrel::Xorshift::xor128_next() & 1);
  const float u = SpawnFraction();
  const float psi = kStatusTwoPi * u;
  const float rect[4] = {p, q, 1 - p, 1 - q};
  const BillboardDesc desc(psi, centre, start_size, start_size, 0x50C86432, rect);
  CBillboard* b = AddTexturedBillboard("wind_00", new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, duration));
  if (!b) return false;
  // Clears the alpha of the current colour, so the streak does not show at its full strength
  // before the fade takes hold.
  b->m_cur.color &= 0xFFFFFFu;
  // An angle in radians, despite the name: 8π a second, so 1.2 s covers 4.8 turns.
  const float turns = static_cast<float>(4 * kEffectPi) * 2 * static_cast<float>(duration);
  BillboardTrack& orbit = b->m_tracks[kTrackPosition];
  orbit.interpolator = OrbitVec3;
  orbit.user.curve = EaseLinear;
  // The orbit's values are azimuth, 0 and radius; only the azimuth differs between the ends, so
  // the radius holds.
  const float from[3] = {start_azimuth, 0, radius};
  const float to[3] = {start_azimuth + turns, 0, radius};
  for (int i = 0; i < 3; ++i) {
    orbit.a[i] = from[i];
    orbit.b[i] = to[i];
  }
  LerpSizeTo(b, end_size, end_size, EaseSquare);
  LerpRotationTo(b, psi + kStatusTwoPi * static_cast<float>(duration), EaseLinear);
  FadeAlpha(b, 0.2f, 0.8f);
  b->m_time = -delay;
  return true;
}

void SpawnWindColumn(const D3DXVECTOR3& position, float scale, float height, double delay) {
  for (int i = 0; i < 60; ++i) {
    const float f = static_cast<float>(i) / 60.0f;
    const float u1 = SpawnFraction();
    const float g = (1.1f + 0.3f * u1) * scale * f;
    const float u2 = SpawnFraction();
    const double duration = 1.2 + 0.3 * u2;
    // The radius is 0 at the ends and peaks at scale / 5 for f = 0.5, while the size g grows
    // steadily with f.
    const float radius = std::sin(static_cast<float>(kEffectPi) * f) * scale / 5.0f;
    const float azimuth = static_cast<float>(4 * kEffectPi) * f;
    // Each step makes a pair, one counted from the bottom and one from the top, with the same
    // size, radius and azimuth. For i = 15, f is 0.25: the swirls sit at 0.25 and 0.75 of the
    // height, with radius 0.14 · scale and azimuth π.
    SpawnWindSwirl(position + D3DXVECTOR3(0, f * height, 0), g, g, radius, azimuth, duration, delay);
    SpawnWindSwirl(position + D3DXVECTOR3(0, (1 - f) * height, 0), g, g, radius, azimuth, duration, delay);
  }
  PlaySoundEffect("ef073", 100, delay);
  PlaySoundEffect("ef810", 100, delay);
  PlaySoundEffect("ef098", 100, delay);
}
