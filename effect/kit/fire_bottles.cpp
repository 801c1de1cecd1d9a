/*
 * Fire on the ground and a flying flame. CBurningGround::Update emits smoke, bouncing balls and
 * rings, each at its own interval, until the life in its Timing is over; CMolotov and CFire only
 * choose the Timing and register themselves. CMoveFire stands apart: it launches one flame with an
 * afterimage and lays smoke along the same line. The free functions at the end play the sounds and
 * create a CMolotov with sizes derived from one scale.
 */
#include "effect/kit/fire_bottles.h"

#include <cmath>

#include "core/util/helpers.h"
#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/rising_smoke.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kFireTwoPi = static_cast<float>(2 * kEffectPi);
constexpr std::uint32_t kBottleSmoke = 0xA0C85032;
constexpr std::uint32_t kBottleBall = 0xC8F0321F;

void play_all(std::initializer_list<const char*> names) {
  for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

}  // namespace

namespace efEffect {

// Does not register the effect. Each derived constructor calls RegisterEffect itself, and a new
// subclass has to do the same.
CBurningGround::CBurningGround(const Timing& timing, const D3DXVECTOR3& position, float smoke_size, float ring_size,
                         float ball_size, float throw_distance, int ball_count, std::uint32_t smoke_color,
                         std::uint32_t ball_color, bool layer3, double ball_interval, double ball_duration)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_timing(timing),
      m_position(position),
      m_smokeSize(smoke_size),
      m_ringSize(ring_size),
      m_ballInterval(ball_interval),
      m_ballDuration(ball_duration),
      m_ballSize(ball_size),
      m_throwDistance(throw_distance),
      m_ballCount(ball_count),
      m_smokeColor(smoke_color),
      m_ballColor(ball_color),
      m_layer3(layer3) {
  HoldEffectTexture(m_resources, "smoke_00");
}

// Gives TrackBounce a random offset from the position: with a throw distance of 3 it is 3 to 6
// long over the ground and 3 to 4.5 high. A ball that is refused still counts towards the total in
// Update.
void CBurningGround::ThrowBall() {
  const double duration = RandomBetween(0.9, 1.1) * m_ballDuration;
  const float b = ostrel::random_real(0.75f, 1.25f) * m_ballSize;
  const BillboardDesc desc(0, m_position, b, b, m_ballColor, nullptr);
  CBillboard* ball = AddTexturedBillboard("ball_03", new CBillboard(duration, desc, 5));
  if (!ball) return;
  const float r = m_throwDistance;
  const float theta = kFireTwoPi * SpawnFraction();
  const float d = ostrel::random_real(r, 2 * r);
  const float h = ostrel::random_real(r, 1.5f * r);
  BillboardTrack& hop = ball->m_tracks[kTrackPosition];
  hop.interpolator = TrackBounce;
  hop.user.curve = EaseLinear;
  hop.a[0] = d * std::cos(theta);
  hop.a[1] = h;
  hop.a[2] = d * std::sin(theta);
  FadeAlpha(ball, 0.1f, 0.9f);
}

void CBurningGround::SpawnRing() {
  const float k = m_ringSize;
  const int layer = PieceLayer();
  const bool depth = m_timing.depth_test;
  const D3DXVECTOR3 at = m_position + D3DXVECTOR3(0, 0.1f, 0);
  SpawnFloorCircle(at, 0.7, 1.248f * k, 4.16f * k, m_smokeColor, layer, depth);
  const float phi = kFireTwoPi * SpawnFraction();
  // The tube is fainter than the circle: a smoke alpha of 160 becomes 100.
  const std::uint32_t alpha = static_cast<std::uint32_t>(std::lround((m_smokeColor >> 24) * 0.625));
  const std::uint32_t color = WithAlpha(m_smokeColor, alpha);
  PieceTrack widen{kModelTrackScale, LerpVec3, EaseLinear, {2.6f * k, 0.5f * k, 2.6f * k}};
  // Turns by 9 degrees from a random start angle, so successive rings do not show the picture in
  // the same position.
  PieceTrack turn{kModelTrackRotation, LerpFloat, EaseLinear, {phi + static_cast<float>(kEffectPi / 20)}};
  const PieceRecipe recipe{"effect09", layer, 0.7, {widen, turn}, true, 0.2f, 0.6f, EaseSquare, depth};
  const ModelDesc desc = MakeModelDesc(at, D3DXVECTOR3(0.78f * k, 2 * k, 0.78f * k), phi, color, color, {0, 0, 4, 1});
  CEffectModel* tube =
      BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(24, 1.3f, 1.0f); });
  if (!tube) return;
  tube->m_base.color1 &= 0xFFFFFFu;  // fades out towards its top
  tube->m_cull = 0;
}

bool CBurningGround::Update(double dt) {
  const double t = m_time;
  // The count covers the time since the last update, so a slow frame emits several puffs at once
  // instead of losing them.
  for (std::uint64_t n = EmissionCount(t, dt, 0.01); n > 0; --n) {
    const float size = ostrel::random_real(0.8f, 1.2f) * m_smokeSize;
    SpawnRisingSmoke(m_position, m_smokeColor, 0.6, size, 0, 5.0f, PieceLayer(), m_timing.depth_test);
  }
  // An interval of 0 turns the balls off. The total is checked again inside the loop because one
  // long frame may owe more balls than are left.
  if (m_ballsThrown < m_ballCount && m_ballInterval != 0) {
    for (std::uint64_t n = EmissionCount(t, dt, m_ballInterval); n > 0 && m_ballsThrown < m_ballCount; --n) {
      ThrowBall();
      ++m_ballsThrown;
    }
  }
  // A ring size of 0 or less turns the rings off.
  if (m_ringSize > 0 && m_ringsMade < m_timing.ring_limit) {
    for (std::uint64_t n = EmissionCount(t, dt, m_timing.ring_interval);
         n > 0 && m_ringsMade < m_timing.ring_limit; --n) {
      SpawnRing();
      ++m_ringsMade;
    }
  }
  // Checked after emitting, so the last update still adds its pieces. Balls not thrown by then are
  // dropped, while pieces already spawned run out their own time.
  return t < m_timing.life;
}

CMolotov::CMolotov(const D3DXVECTOR3& position, float smoke_size, float ring_size, float ball_size,
                   float throw_distance, int ball_count, std::uint32_t smoke_color, std::uint32_t ball_color,
                   double ball_interval, double ball_duration)
    : CBurningGround({3, 0.18, 0.8, false}, position, smoke_size, ring_size, ball_size, throw_distance, ball_count,
                  smoke_color, ball_color, false, ball_interval, ball_duration) {
  RegisterEffect(this, 1);
}

// Unlike CMolotov it leaves the layer choice to the caller and has its own Timing with the depth
// test on.
CFire::CFire(const D3DXVECTOR3& position, float smoke_size, float ring_size, float ball_size, float throw_distance,
             int ball_count, std::uint32_t smoke_color, std::uint32_t ball_color, bool layer3, double ball_interval,
             double ball_duration)
    : CBurningGround({2, 0.1, 0.5, true}, position, smoke_size, ring_size, ball_size, throw_distance, ball_count,
                  smoke_color, ball_color, layer3, ball_interval, ball_duration) {
  RegisterEffect(this, 1);
}

CMoveFire::CMoveFire(const D3DXVECTOR3& start, const D3DXVECTOR3& target, std::uint32_t color, double flight_time,
                     float size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_flightTime(flight_time),
      m_start(start),
      m_target(target),
      m_size(size),
      m_color(color) {
  HoldEffectTexture(m_resources, "smoke_00");
  RegisterEffect(this, 1);
}

bool CMoveFire::Update(double dt) {
  const double t = m_time;
  // True only in the update where the clock passes 0.01, so the flame and its two sounds start
  // once.
  if (Crossed(t, dt, 0.01)) {
    const float k = 2.5f * m_size;
    // The flame's life equals the flight time and its path is linear, which keeps it in step with
    // the smoke laid below.
    PieceTrack fly{kTrackPosition, LerpVec3, EaseLinear, {m_target.x, m_target.y, m_target.z}};
    PieceTrack shrink{kTrackSize, LerpVec2, EaseLinear, {0, 0}};
    const PieceRecipe recipe{"smoke", 5, m_flightTime, {fly, shrink}, true, 0.1f, 1.0f};
    BuildAfterimagePiece(recipe, BillboardDesc(0, m_start, k, k, m_color, nullptr), 0.033, 0.3);
    PlaySoundEffect("ef044", 100, 0);
    PlaySoundEffect("ef064", 100, 0);
  }
  const std::uint64_t n = EmissionCount(t, dt, 0.025);
  for (std::uint64_t k = 0; k < n; ++k) {
    // Each puff gets its own moment within the frame, so a slow frame spreads them along the path
    // instead of piling them up. With t - dt = 0.2, a flight of 1 s and n = 4 they lie at 0.2,
    // 0.225, 0.25 and 0.275 of the way.
    const double f = ((t - dt) + 0.025 * static_cast<double>(k)) / m_flightTime;
    // A flight of no time is over at its first tick (f is then infinite or NaN).
    if (!(f < 1)) return false;
    const D3DXVECTOR3 at = m_start + (m_target - m_start) * static_cast<float>(f);
    SpawnSmokeDrift(at, ostrel::random_real(0.8f, 1.2f) * m_size, m_color, nullptr, 0.4);
  }
  // The effect ends only inside the loop, so an update with no puff due keeps it alive even past
  // the flight time.
  return true;
}

}  // namespace efEffect

void SpawnMolotovSmall(const D3DXVECTOR3& position, float scale) {
  play_all({"ef063", "ef064"});
  // Twelve balls at 0.04 s take 0.48 s to throw; the medium and large ones need 0.525 and 0.54 s.
  // A longer throw must still fit into the fire's life. The ball size grows slowly with the scale:
  // 0.4 at scale 2.
  new efEffect::CMolotov(position, scale, 0.9f * scale, scale / 20 + 0.3f, 3 * scale, 12, kBottleSmoke, kBottleBall,
                         0.04, 1.2);
}

void SpawnMolotovMedium(const D3DXVECTOR3& position, float scale) {
  play_all({"ef063", "ef064", "ef704"});
  new efEffect::CMolotov(position, scale, 0.9f * scale, scale / 20 + 0.3f, 3 * scale, 15, kBottleSmoke, kBottleBall,
                         0.035, 1.4);
}

// The first two rings share size and colour and start 0.08 s apart; the third is the wide one,
// with a fixed colour of its own, and starts together with the first.
void SpawnMolotovGroundRings(const D3DXVECTOR3& position, std::uint32_t color, float size, float wide_size) {
  const double delays[3] = {0.1, 0.18, 0.1};
  for (int i = 0; i < 3; ++i) {
    const bool wide = i == 2;
    CPrimitive* ring = SpawnTexturedPrimitiveSqrt(wide ? "circle_04" : "circle_11", position, 0.4,
                                                  wide ? wide_size : size, wide ? 0x64FFFFFF : color, nullptr);
    // A negative clock holds the ring back by its delay; a ring that was refused is skipped.
    if (ring) ring->m_time = -delays[i];
  }
}

void SpawnMolotovLarge(const D3DXVECTOR3& position, float scale) {
  SpawnMolotovGroundRings(position, 0x64C85032, 4.2f * scale, 6 * scale);
  play_all({"ef063", "ef064", "ef704", "ef703"});
  new efEffect::CMolotov(position, scale, scale, scale / 20 + 0.3f, 3 * scale, 18, kBottleSmoke, kBottleBall, 0.03,
                         1.6);
}
