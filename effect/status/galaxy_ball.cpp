/*
 * Draws glowing balls from short-lived billboards and bolts that are spawned as time passes. Both
 * ball classes share the disc builder: the galaxy ball makes one set of discs that lasts its whole
 * life and adds crackling bolts, while the energy ball keeps laying overlapping short sets and
 * gathering particles. SpawnGalaxyBall schedules a complete attack in one call, with gathering,
 * ball and strike all derived from the duration. The pieces are not tracked afterwards, so their
 * start times alone keep them in step.
 */
#include "effect/status/galaxy_ball.h"

#include <algorithm>
#include <cmath>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/lightning.h"
#include "effect/status/held_pieces.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kBallTwoPi = static_cast<float>(2 * kEffectPi);
// The two tables are indexed by disc: size relative to the full disc, and spin in units of two
// full turns, the sign giving the direction.
constexpr float kDiscFactor[4] = {1, 0.8f, 1, 1.2f};
constexpr float kDiscSpin[4] = {0, 1, -0.8f, 0.6f};

D3DXVECTOR3 random_direction() {
  const float a = kBallTwoPi * SpawnFraction();
  const float b = kBallTwoPi * SpawnFraction();
  return DirectionFromAngles(a, b);
}

// The colour with its alpha byte times k, truncated.
std::uint32_t alpha_times(std::uint32_t argb, double k) {
  // The product must stay within a byte. An alpha of 0xF0 times 0.5 is 120, or 0x78.
  return WithAlpha(argb, static_cast<std::uint32_t>((argb >> 24) * k));
}

// A bolt through a, b and c with its ends drawn at the mean width; the
// yellow ones in "thunder_04".
CLightningVolt* ball_bolt(double life, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, float width,
                          float reach, bool blue) {
  const float jitter = (1.8f + 0.4f * SpawnFraction()) * reach;
  // The remainder varies the segment count, up to 7, so neighbouring bolts do not look alike.
  const int segments = 4 + ostrel::random_range(ostrel::random_range_full) % 4;
  auto* bolt = new CLightningVolt(life, a, b, c, width, jitter, segments);
  bolt->m_taperedEnds = 1;
  if (!blue) bolt->LoadTexture("thunder_04");
  return bolt;
}

// A particle drawn in to the centre from a shell of radius (reach to reach +
// spread) k around it.
void gather_particle(const D3DXVECTOR3& centre, float reach, float spread, float k, std::uint32_t color, double life,
                     bool depth_test, double delay) {
  const D3DXVECTOR3 e = random_direction();
  // With reach 5, spread 2.5 and k 2 the particle starts 10 to 15 units from the centre.
  const D3DXVECTOR3 at = centre + e * ((reach + spread * SpawnFraction()) * k);
  const float g = (0.3f + 0.3f * SpawnFraction()) * k;
  CBillboard* b = AddTexturedBillboard("ball_05", new CBillboard(life, BillboardDesc(0, at, g, g, color, nullptr), 5));
  if (!b) return;
  LerpPositionTo(b, centre, EaseSquare);
  FadeAlpha(b, 0.2f, 0.98f);
  b->m_depthTest = depth_test ? 1 : 0;
  b->m_time = -delay;
}

}  // namespace

BallDiscs SpawnBallDiscs(const D3DXVECTOR3& centre, float size, const std::uint32_t (&colors)[4], double life,
                         float within, float fade_out, bool depth_test) {
  BallDiscs out;
  for (int i = 0; i < 4; ++i) {
    const float rotation = static_cast<float>(i) * static_cast<float>(kEffectPi) / 4;
    CBillboard* disc = AddTexturedBillboard(
        i == 0 ? "circle_02" : "galaxy01",
        new CBillboard(life, BillboardDesc(rotation, centre, 0, 0, colors[i], nullptr), i == 0 ? 2 : 5));
    // A disc that could not be made is skipped and its slot is left alone, so callers must test
    // each entry before using it.
    if (!disc) continue;
    const float full = size * kDiscFactor[i];
    SetPieceTrack(disc, kTrackSize, TrackTowardWithin, EaseLinear, {full, full}, {within});
    // Disc 1 makes two full turns in its life, disc 2 makes 1.6 the other way and disc 3 makes
    // 1.2. Disc 0 has no spin and gets no rotation track.
    if (kDiscSpin[i] != 0) LerpRotationTo(disc, rotation + 2 * kBallTwoPi * kDiscSpin[i], EaseLinear);
    FadeAlpha(disc, 0, fade_out);
    disc->m_depthTest = depth_test ? 1 : 0;
    out.discs[i] = disc;
  }
  return out;
}

namespace efEffect {

CGalaxyBall::CGalaxyBall(double life, const D3DXVECTOR3& at, float disc_size, bool blue_ball)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      duration(life),
      centre(at),
      size(disc_size),
      blue(blue_ball ? 1 : 0) {
  RegisterEffect(this, 5);
}

bool CGalaxyBall::Update(double dt) {
  const double t = m_time;
  // The discs are made once, in the step that passes 0.01 s. The loop walks a member of the
  // returned temporary, which the range binding keeps alive until the loop ends.
  if (Crossed(t, dt, 0.01)) {
    static constexpr std::uint32_t kBlue[4] = {0xC8000000, 0xB46464C8, 0xB4643296, 0xB43232C8};
    static constexpr std::uint32_t kYellow[4] = {0xC8000000, 0xB4FFD700, 0xA0C86432, 0x8C969632};
    // Each disc starts as far into its life as the ball is into its own.
    for (CBillboard* disc : SpawnBallDiscs(centre, size, blue ? kBlue : kYellow, duration, growFraction, fadeOutStart,
                                           false).discs)
      if (disc) disc->m_time = t;
  }
  // The bolts stop 0.2 s before the discs begin to fade, so the last ones have largely burnt out
  // with the ball.
  if (t < fadeOutStart * duration - 0.2) {
    const double grow = growFraction * duration;
    // A growth time of 0 counts as fully grown, which avoids the division. Half grown at size 10,
    // w is 2 and the interval between bursts is 0.225 s, on its way from 0.3 down to 0.15.
    const float u = grow > 0 ? static_cast<float>(std::min(1.0, t / grow)) : 1.0f;
    const float w = (0.05f + 0.3f * u) * size;
    // The crackle quickens as the ball grows.
    for (std::uint64_t n = EmissionCount(t, dt, 0.3 - 0.15 * u); n > 0; --n)
      for (int j = 0; j < 3; ++j) {
        const D3DXVECTOR3 e = random_direction();
        // The bolts run outwards from half of w to 2.2 times w; a w of 2 gives 1 to 4.4 units. One
        // of the three has full width, the others half.
        const D3DXVECTOR3 q1 = centre + 0.5f * w * e;
        const D3DXVECTOR3 q3 = centre + 2.2f * w * e;
        ball_bolt(0.4, q1, (q1 + q3) / 2, q3, j == 0 ? w : 0.5f * w, w, blue != 0);
      }
  }
  return duration > t;
}

// Unlike CGalaxyBall, this constructor does not register the effect; whoever creates it has to see
// to that.
CEnergyBall::CEnergyBall(const D3DXVECTOR3& at, float ball_scale, int colour_set)
    : CEffect(5, 1, 1, 0.0, 0), position(at), scale(ball_scale), variant(colour_set) {}

void CEnergyBall::SetPosition(const D3DXVECTOR3* point) {
  // Update reads the point when it spawns, so a move takes effect with the next particles and
  // discs.
  CopyEffectPosition(position, point);
}

bool CEnergyBall::Update(double dt) {
  struct look_t {
    int variant;
    std::uint32_t particle;
    std::uint32_t discs[4];
  };
  // The last row serves every other variant.
  static constexpr look_t kLooks[5] = {
      {1, 0xC6C85032, {0xC8000000, 0xB4C85032, 0xA0C83232, 0x8CC86432}},
      {4, 0xB4C86432, {0xC8000000, 0xB4FFD700, 0xA03C3C14, 0x8CC86432}},
      {5, 0xC6C86496, {0xC8000000, 0xB4C86496, 0xA028143C, 0x8C643296}},
      {7, 0xB46464C8, {0xC8000000, 0xB487CDEB, 0xA03232C8, 0x8C6464C8}},
      {0, 0xB432C832, {0xC8000000, 0xB464FA14, 0xA0145014, 0x8C32C832}},
  };
  // Starting from the last row gives every variant without a row of its own, 0 included, that
  // look.
  const look_t* look = &kLooks[4];
  for (const look_t& row : kLooks)
    if (row.variant == variant && row.variant != 0) look = &row;
  const double t = m_time;
  for (std::uint64_t n = EmissionCount(t, dt, 0.02); n > 0; --n)
    gather_particle(position, 4, 2, 0.3f * scale, look->particle, 0.4, true, 0);
  // Sets live 0.5 s and come every 0.25 s, so two overlap: one starts fading at 0.275 s, just
  // after the next has begun to grow.
  for (std::uint64_t n = EmissionCount(t, dt, 0.25); n > 0; --n)
    SpawnBallDiscs(position, scale, look->discs, 0.5, 0.45f, 0.55f, true);
  // The ball never ends by itself; it goes on until something else removes it.
  return true;
}

}  // namespace efEffect

void SpawnGalaxyBall(const D3DXVECTOR3& position, bool blue, float scale, double duration) {
  const float s = scale;
  const double d = duration;
  const D3DXVECTOR3 c = position + D3DXVECTOR3(0, 12, 0);
  const std::uint32_t gather = blue ? 0xB46450DC : 0xB4C8B450;
  const std::uint32_t glow_color = blue ? 0xF06464C8 : 0xA0969632;
  // For a duration of 3 the ball starts at 0.7 s and the strike below comes at 2.7 s. The ball
  // lives the full duration from its own start, so it outlasts the strike by 1 s.
  const double ball_start = 0.7 * d / 3;
  // The life of a particle equals the wait for the ball, so the first ones arrive as it appears.
  // For a duration of 3 the last starts at 1.98 s and arrives at 2.68 s, just before the strike.
  for (int k = 0; k < 100; ++k) gather_particle(c, 5, 2.5f, s, gather, ball_start, false, k * d / 150);
  if (CBillboard* glow = AddTexturedBillboard(
          "ball_05", new CPrimitive(BillboardDesc(0, position, 0, 0, glow_color, nullptr), 5, 0, D3DXVECTOR3(0, 1, 0), 0,
                                    d))) {
    SetPieceTrack(glow, kTrackSize, TrackTowardWithin, EaseLinear, {7.5f * s, 7.5f * s}, {0.6f});
    FadeAlpha(glow, 0.6f, 0.98f);
    glow->m_time = -ball_start;
  }
  (new efEffect::CGalaxyBall(d, c, 5 * s, blue))->m_time = -ball_start;
  const double strike = 0.9 * d;
  for (int i = 0; i < 3; ++i)
    if (CEffectModel* wave = SpawnRingWaveNoDepth(c, blue ? 0xC84B4BDC : 0xC8DC644B, 32 * s,
                                                  blue ? 0xC8644B96 : 0xC8964B4B, 0.3f, 0.5))
      wave->m_time = -(strike + 0.05 * i);
  for (std::uint32_t color : {0x78FFFFFFu, alpha_times(glow_color, 0.5)})
    (new efEffect::CConcentrate(c, color, 5, 0.15, 0.005, 24 * s, 0.2f))->m_time = -strike;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 2; ++j) {
      // One draw is shared by the bolts, flash and thunder ball of a point, so they appear
      // together while the sixteen points scatter over 0.2 s.
      const double at = strike + 0.2 * RandomUnit();
      // The inner points stand every 45 degrees at radius 10, the outer ones 22.5 degrees further
      // round at radius 20. These radii, like the heights, do not follow the scale.
      const float phi = (static_cast<float>(i) + static_cast<float>(j) / 2) * static_cast<float>(kEffectPi) / 4;
      const float r = j == 0 ? 10.0f : 20.0f;
      const D3DXVECTOR3 g = position + D3DXVECTOR3(r * std::cos(phi), 0, r * std::sin(phi));
      // The middle point is straight above the ground point, so the bolt first reaches outwards
      // and then drops.
      const D3DXVECTOR3 m = g + D3DXVECTOR3(0, 8.4f, 0);
      for (int k = 0; k < 3; ++k) ball_bolt(0.7, c, m, g, (k == 0 ? 1.5f : 0.75f) * s, 1.5f * s, blue)->m_time = -at;
      if (CBillboard* flash = SpawnTexturedBillboardSqrt("circle_11", g, 0.7, 9 * s, alpha_times(glow_color, 2.0 / 3), 5))
        flash->m_time = -at;
      if (CThunderBall* ball = SpawnThunderBall(g, 9 * s, 1.2f * s, 1.1, blue)) ball->m_time = -at;
    }
  PlaySoundEffect("ef075", 100, 0);
  PlaySoundEffect("ef104", 100, 0);
  PlaySoundEffect("ef077", 100, 0);
  PlaySoundEffect("ef940", 100, ball_start + 0.1);
  for (const char* name : {"ef146b", "ef930", "ef931", "ef933"}) PlaySoundEffect(name, 100, strike);
}
