/*
 * Flies a textured charm along a straight line from start to end and sets off what happens on the
 * way and on arrival. Each subclass works out the charm's point from the effect's own time in
 * Update, moves it there through PlaceCharm, and returns false once its duration is over; Draw
 * shows the charm where Update left it. Bursts, bolts and smoke are spawned as separate effects,
 * and negative start times hold the later ones back, so one call can lay out a whole sequence.
 */
#include "effect/status/paper_charms.h"

#include <algorithm>
#include <cmath>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/lightning.h"
#include "effect/kit/status_particles.h"
#include "effect/status/held_pieces.h"
#include "effect/status/status_smoke.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kCharmTwoPi = static_cast<float>(2 * kEffectPi);
constexpr float kThreeTurns = static_cast<float>(6 * kEffectPi);
// The charm picture's width over its height.
constexpr float kCharmAspect = 0.33536586f;

// The fraction of a flight done at t; a flight of no length is done.
float flown(double t, double flight) { return flight > 0 ? static_cast<float>(std::min(1.0, t / flight)) : 1.0f; }

D3DXVECTOR3 random_direction() {
  const float a = kCharmTwoPi * SpawnFraction();
  const float b = kCharmTwoPi * SpawnFraction();
  return DirectionFromAngles(a, b);
}

// A billboard of the arrival pieces: from its size toward `grow`, faded
// in and out, drawn without depth test, `delay` late.
CBillboard* arrival_piece(const char* texture, const D3DXVECTOR3& at, float size, float grow, std::uint32_t color,
                          int layer, double life, float fade_in, float fade_out, double delay) {
  CBillboard* b = AddTexturedBillboard(texture, new CBillboard(life, BillboardDesc(0, at, size, size, color, nullptr), layer));
  if (!b) return nullptr;
  LerpSizeTo(b, grow, grow, EaseLinear);
  FadeAlpha(b, fade_in, fade_out);
  b->m_depthTest = 0;
  b->m_time = -delay;
  return b;
}

// A bolt through a, the midpoint and c, its ends drawn at the mean width.
CLightningVolt* charm_bolt(double life, const D3DXVECTOR3& a, const D3DXVECTOR3& c, float width, float jitter,
                           int segments) {
  auto* bolt = new CLightningVolt(life, a, (a + c) / 2, c, width, jitter, segments);
  bolt->m_taperedEnds = 1;
  return bolt;
}

}  // namespace

namespace efEffect {

CCharmEffect::CCharmEffect(double life, const D3DXVECTOR3& from, const D3DXVECTOR3& to, float charm_size,
                           float charm_rotation, bool lies_flat, std::uint32_t color)
    : CEffect(2, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      duration(life),
      start(from),
      end(to),
      size(charm_size),
      rotation(charm_rotation) {
  // The size is the height: a charm of size 3 is about 1 wide.
  const BillboardDesc desc(rotation, start, kCharmAspect * size, size, color, nullptr);
  charm = lies_flat ? new CPrimitive(desc, 2, 0, D3DXVECTOR3(0, 1, 0), 0, duration) : new CBillboard(duration, desc, 2);
  D3DTexture* picture = nullptr;
  // If the picture is not found, the charm gets no texture but still exists, so Update and Draw
  // can use it without a check.
  if (GetEffectTexture(&picture, "fuda")) charm->SetTexture(picture);
  FadeAlpha(charm, 0, 0.95f);
}

CCharmEffect::~CCharmEffect() {
  delete charm;
  charm = nullptr;
}

void CCharmEffect::PlaceCharm(double dt, const D3DXVECTOR3& at) {
  // The point is written after the advance, so it overrides any position the advance has set.
  AdvanceHeldPiece(charm, dt);
  charm->m_cur.position[0] = at.x;
  charm->m_cur.position[1] = at.y;
  charm->m_cur.position[2] = at.z;
}

bool CCharmEffect::Draw() {
  DrawHeldPiece(charm);
  return true;
}

CHakutoAttack::CHakutoAttack(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float facing, double life, float charm_size)
    : CCharmEffect(life, from, to, charm_size, facing, true, 0xFFFFFFFF) {
  RegisterEffect(this, 5);
}

bool CHakutoAttack::Update(double dt) {
  PlaceCharm(dt, start + (end - start) * flown(m_time, duration));
  return m_time < duration;
}

CHakutoSexy::CHakutoSexy(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float facing, double life, float charm_size)
    : CCharmEffect(life, from, to, charm_size, facing, false, 0xFFFFA0F0) {
  RegisterEffect(this, 5);
}

bool CHakutoSexy::Update(double dt) {
  const float u = flown(m_time, duration);
  PlaceCharm(dt, start + (end - start) * u);
  // The spin ends on the facing angle itself; three full turns look the same, so nothing jumps.
  charm->m_cur.rotation = m_time < duration ? rotation + kThreeTurns * u : rotation;
  return duration > m_time;
}

// The base is built before flightTime and holdTime are set, so it clamps both times itself rather
// than reading the members. A flight of 0.5 and a hold of 2 give a duration of 2.5; a negative
// time counts as 0.
CHakutoHold::CHakutoHold(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float facing, double flight, double hold,
                         float charm_size)
    : CCharmEffect(std::max(0.0, flight) + std::max(0.0, hold), from, to, charm_size, facing, false, 0xFFFFFFFF),
      flightTime(std::max(0.0, flight)),
      holdTime(std::max(0.0, hold)) {
  RegisterEffect(this, 5);
}

bool CHakutoHold::Update(double dt) {
  const double t = m_time;
  const float f = flown(t, flightTime);
  PlaceCharm(dt, start + (end - start) * f);
  charm->m_cur.rotation = t < flightTime ? rotation + kThreeTurns * f : rotation;
  // The arrival is spawned in the step that crosses the end of the flight, with the rest of the
  // sequence as delays counted from here.
  if (Crossed(t, dt, flightTime)) {
    const double b = holdTime;
    const float g = 2 * size;
    arrival_piece("circle_02", end, 0, 2.4f * g, 0x64FFFFFF, 6, b, 0.5f, 0.9f, 0);
    arrival_piece("ball_05", end, 0, 2 * g, 0xF0C86432, 5, b, 0.5f, 0.9f, 0);
    for (int j = 0; j < 3; ++j)
      arrival_piece("circle_11", end, g, 1.6f * g, 0x28C86432, 5, 0.6, 0, 0.7f, 0.8 * b + 0.15 * j);
    // The puffs follow 0.01 s apart in two colours by turns. With a hold of 2 they start from 1.6
    // to 2.19 s after arrival, so the last ones begin after the charm has gone.
    for (int j = 0; j < 60; ++j) {
      const float puff = g * static_cast<float>(UniformRealDraw(0.8, 1.2));
      if (CBillboard* b2 = SpawnArcSmokePuff(end, j % 2 ? 0xA0C86432 : 0xA0969632, puff, 5, 2, 0.6, 0))
        b2->m_time = -(0.8 * b + 0.01 * j);
    }
    (new CSmoke(end, 2 * g, 0xC8969632, nullptr, 0.015, 1.0f, 0))->m_time = -0.8 * b;
    (new CBatFailItem(end, g / 3, 0.8f, 0xA0C86432))->m_time = -(0.8 * b + 0.2);
    PlaySoundEffect("ef075", 100, 0);
    PlaySoundEffect("ef064", 100, 0.8 * b);
    PlaySoundEffect("ef098", 100, 0.8 * b);
  }
  return duration > t;
}

CHakutoGourai::CHakutoGourai(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float facing, double rise, double hover,
                             float charm_size)
    : CCharmEffect(std::max(0.0, rise) + std::max(0.0, hover), from, to, charm_size, facing, true, 0xFFFFFFFF) {
  // The rise's share of the duration: a rise of 0.6 and a hover of 1.4 give 0.3. Without any
  // duration it is 0, which avoids a division by zero and leaves the charm at the end point.
  riseFraction = duration > 0 ? static_cast<float>(std::max(0.0, rise) / duration) : 0.0f;
  RegisterEffect(this, 5);
}

D3DXVECTOR3 CHakutoGourai::PathPoint(double tau) const {
  // At duration 2 and fraction 0.3, tau 0.3 gives v = 0.15, half of the rise, so the charm is
  // midway.
  const float v = flown(tau, duration);
  return v < riseFraction ? start + (end - start) * (v / riseFraction) : end;
}

bool CHakutoGourai::Update(double dt) {
  const double t = m_time;
  const float f1 = riseFraction;
  const float u = flown(t, duration);
  const bool rising = u < f1;
  PlaceCharm(dt, PathPoint(t));
  // On arrival it starts turning slowly and ends three turns later.
  const float hover = f1 < 1 ? (u - f1) / (1 - f1) : 1.0f;
  // The cube holds the spin back: halfway through the hover only 1/8 of the three turns is done.
  charm->m_cur.rotation = rising ? rotation : rotation + kThreeTurns * hover * hover * hover;
  // The crackle runs one frame behind, at the path points of the frame before.
  const float w = size / 3 * (rising ? 1.0f : 1 + 2 * (u - f1));
  // Bolts come every 0.02 s while rising, then every 0.15 s but wider: with fraction 0.3, w grows
  // to 2.4 times its first width by the end.
  const double interval = rising ? 0.02 : 0.15;
  const std::uint64_t n = EmissionCount(t - dt, dt, interval);
  for (std::uint64_t k = 0; k < n; ++k) {
    // Each emission takes the path point of its own moment, so a long frame spreads its bolts
    // along the flight instead of bunching them at one place.
    const D3DXVECTOR3 q = PathPoint(t - dt + static_cast<double>(k) * interval);
    for (int j = 0; j < 3; ++j) {
      const D3DXVECTOR3 e = q + random_direction() * (2 * w);
      const float jitter = (1.8f + 0.4f * SpawnFraction()) * w;
      const int segments = 4 + ostrel::random_range(ostrel::random_range_full) % 4;
      charm_bolt(0.4, q, e, j == 0 ? w : 0.5f * w, jitter, segments);
    }
  }
  // It arrives in the frame its path first reaches the end.
  if (!rising && dt > 0 && flown(t - dt, duration) < f1) Arrive();
  return duration > t;
}

// Spawns the whole finale at once and delays the strike to 0.9 of the hover. A duration of 2 with
// fraction 0.3 gives a hover of 1.4 and a strike 1.26 s after arrival.
void CHakutoGourai::Arrive() {
  const double hover = (1 - riseFraction) * duration;
  const double strike = 0.9 * hover;
  const D3DXVECTOR3 ground(end.x, 0.1f, end.z);
  arrival_piece("ball_02", end, 0, 3.6f * size, 0x64000000, 2, hover, 0.8f, 0.9f, 0);
  arrival_piece("ball_05", end, 0, 3 * size, 0xF06464C8, 5, hover, 0.8f, 0.9f, 0);
  // The glow lies flat on the ground and lives 1.2 hovers, so it is still there when the lightning
  // strikes and outlasts the charm.
  if (CBillboard* glow = AddTexturedBillboard(
          "ball_05", new CPrimitive(BillboardDesc(0, ground, 0, 0, 0xF06464C8, nullptr), 5, 0, D3DXVECTOR3(0, 1, 0), 0,
                                    1.2 * hover))) {
    LerpSizeTo(glow, 6 * size, 6 * size, EaseLinear);
    FadeAlpha(glow, 0.8f, 0.9f);
  }
  const D3DXVECTOR3 top = end + D3DXVECTOR3(0, 0.1f, 0);
  for (int j = 0; j < 3; ++j) charm_bolt(1.0, top, ground, (j == 0 ? 1.2f : 0.6f) * size, 0, 0)->m_time = -strike;
  if (CBillboard* flash = SpawnTexturedBillboardSqrt("circle_11", ground, 0.7, 20.8f * size, 0x646464C8, 5))
    flash->m_time = -strike;
  if (CThunderBall* ball = SpawnThunderBall(ground, 9.6f * size, 1.2f, 1.1, true)) ball->m_time = -strike;
  PlaySoundEffect("ef104", 100, 0);
  PlaySoundEffect("ef153", 100, 0.09 * duration);
  for (const char* name : {"ef146b", "ef931", "ef930b"}) PlaySoundEffect(name, 100, strike);
}

}  // namespace efEffect

float CharmFacing(const D3DXVECTOR3& position, const D3DXVECTOR3& target) {
  const float dx = target.x - position.x, dz = target.z - position.z;
  const float quarter = static_cast<float>(kEffectPi) / 2;
  // The larger distance decides and a tie goes to x: dx 3, dz 2 gives a quarter turn, dx 3, dz -4
  // half a turn. A target at the thrower's own spot gives the positive quarter.
  if (std::fabs(dx) >= std::fabs(dz)) return dx >= 0 ? quarter : -quarter;
  return dz >= 0 ? 0.0f : static_cast<float>(kEffectPi);
}

void SpawnHakutoHearts(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  for (int i = 0; i < 80; ++i) {
    // Steps of pi / 20 make 40 points a turn, starting on the negative x side.
    const float phi = static_cast<float>(kEffectPi) + static_cast<float>(i) * static_cast<float>(kEffectPi) / 20;
    const D3DXVECTOR3 q = position + D3DXVECTOR3(s * std::cos(phi), 0, s * std::sin(phi));
    if (i == 0)
      for (int j = 0; j < 3; ++j) (new efEffect::CHakutoSexy(position, q, 0, 0.3, 1))->m_time = -0.05 * j;
    // The first hearts burst at 0.3 s, as the first pink charm lands, and the last at 0.3 + 0.02 *
    // 79 = 1.88 s.
    const double d = 0.3 + 0.02 * i;
    for (int k = 0; k < 6; ++k) {
      const float g = 0.4f + 0.2f * SpawnFraction();
      const float psi = 0.4f * SpawnFraction() - 0.2f;
      CBillboard* heart =
          AddTexturedBillboard("heart_01", new CBillboard(0.4, BillboardDesc(psi, q, g, g, 0xC8C86496, nullptr), 5));
      if (!heart) continue;
      LerpPositionTo(heart, q + 6 * random_direction(), EaseSqrt);
      LerpSizeTo(heart, 3 * g, 3 * g, EaseLinear);
      FadeAlpha(heart, 0.1f, 0.8f);
      heart->m_depthTest = 0;
      heart->m_time = -d;
    }
    SpawnShineFlash(q, 0xC86496, 3.5f, 0xC86496, 0.5, d);
  }
  PlaySoundEffect("ef037", 100, 0);
  PlaySoundEffect("ef044", 100, 0);
  // Held back 0.3 s to sound with the first hearts.
  for (const char* name : {"ef071", "ef075", "ef108", "ef112", "ef70z2"}) PlaySoundEffect(name, 100, 0.3);
}
