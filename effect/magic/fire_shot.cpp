/*
 * Builds fire projectiles as pairs: a proxy that the effect owns and steps, and a drawn smoke ball
 * handed off to fly the same path. Constructors work out the start, the end and the flight time,
 * then build both pieces from the same values, which keeps the trail on the ball. On an update the
 * effect advances the proxy, reads its position and drops smoke there; the end of the proxy's
 * flight ends the simple projectiles. CFireShoot may outlive its flight, because it also owns
 * ground flames that wait on a negative clock until just before landing.
 */
#include "effect/magic/fire_shot.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/proxy_rects.h"
#include "effect/magic/ground_flame.h"

namespace {

constexpr float kFirePi = static_cast<float>(kEffectPi);
constexpr float kBallSpeed = 20;

void fire_sounds() {
  PlaySoundEffect("ef064", 100, 0);
  PlaySoundEffect("ef063", 100, 0);
}

// What a and b mean depends on the path: for LerpVec3 a is the end point and b is left at zero,
// for ArcVec3 b carries the height, and for OrbitVec3 they are the two ends of the turn.
void set_path(CBillboard* b, TrackInterpolator path, const float (&a)[3], const float (&to)[3]) {
  BillboardTrack& track = b->m_tracks[kTrackPosition];
  track.interpolator = path;
  track.user.curve = EaseLinear;
  for (int i = 0; i < 3; ++i) {
    track.a[i] = a[i];
    track.b[i] = to[i];
  }
}

}  // namespace

// Start, path and duration must match those given to NewFireProxy, since the trail is dropped at
// the proxy's position and not at this ball's.
CBillboard* SpawnFireBallPiece(const D3DXVECTOR3& start, float size, std::uint32_t color, double flight_time,
                               TrackInterpolator path, const float (&a)[3], const float (&b)[3], bool depth_test) {
  PieceTrack fly{kTrackPosition, path, EaseLinear, {a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
  PieceTrack shrink{kTrackSize, LerpVec2, EaseLinear, {0, 0}};
  const PieceRecipe recipe{"smoke", 5, flight_time, {fly, shrink}, true, 0.1f, 1.0f, EaseLinear, depth_test};
  return BuildAfterimagePiece(recipe, BillboardDesc(0, start, size, size, color, nullptr), 0.033, 0.3);
}

CBillboard* NewFireProxy(const D3DXVECTOR3& start, float size, std::uint32_t color, double flight_time,
                         TrackInterpolator path, const float (&a)[3], const float (&b)[3]) {
  auto* proxy = new CBillboard(flight_time, BillboardDesc(0, start, size, size, color, nullptr), 5);
  set_path(proxy, path, a, b);
  return proxy;
}

efEffect::CFireShoot* SpawnFireShot(const EffectRequest& request, std::uint32_t color, bool lob, int ground_flames) {
  const D3DXVECTOR3& p = request.position;
  const float side = request.direction.x;
  const float s = request.scale;
  for (int k = 1; k <= 4; ++k) {
    // Angles of 22.5, 45, 67.5 and 90 degrees, each mirrored up and down, give eight puffs. The
    // added 0.7 pushes them toward the shot's side: at 90 degrees the cosine is 0 and the drift is
    // still 0.7 * r forward.
    const float alpha = static_cast<float>(k) * kFirePi / 8;
    for (int i = 0; i < 2; ++i) {
      const float r = 2 + SpawnFraction();
      const float sigma = i == 0 ? -1.0f : 1.0f;
      const D3DXVECTOR3 drift((std::cos(alpha) + 0.7f) * side * r, sigma * std::sin(alpha) * r, 0);
      const float size = (0.3f + 0.1f * SpawnFraction()) * s;
      if (CBillboard* puff = SpawnSmokeDrift(p, size, color, &drift, 0.4)) puff->m_depthTest = 0;
    }
  }
  const float p2 = request.param2.f;
  // For a lob, param2 is the height and a tenth of it the flight time, so 8 means 8 units in 0.8
  // s; for a straight shot 8 means 8 s. A zero gives no lob and a flight time of 0, which the
  // constructor turns into 1 s.
  const float flight = lob ? p2 / 10 : p2;
  const float height = lob ? p2 : 0;
  return new efEffect::CFireShoot(side, s, p, color, request.param1.f, flight, height, ground_flames != 0,
                                  request.time);
}

efEffect::CFireShoot* SpawnFireShotWithFlash(const EffectRequest& request) {
  SpawnShineFlash(request.position, 0xC86432, 2 * request.scale, 0x00C83232, 0.5, 0);
  return SpawnFireShot(request, 0xC8C85032, false, 0);
}

namespace efEffect {

CFireFlight::CFireFlight(int layer, double time, int register_kind, float size, std::uint32_t color)
    : CEffect(layer, 1, 1, time, register_kind), m_size(size), m_color(color) {}

CFireFlight::~CFireFlight() { delete m_proxy; }

void CFireFlight::AddScreenRects(std::vector<EffectScreenRect>& rects) { ProxyScreenRectShrunk(m_proxy, rects); }

void CFireFlight::LaunchToGround(const D3DXVECTOR3& direction) {
  // The sounds come before the checks, so a direction that builds no ball is still heard.
  fire_sounds();
  D3DXVECTOR3 v;
  D3DXVec3Normalize(&v, &direction);
  const float dx = kBallSpeed * v.x;
  const float dy = kBallSpeed * v.y;
  // Only a shot down from above the ground ever lands; any other flight time
  // is not a positive number and the ball is not built (it ends at once).
  if (!(dy < 0 && m_start.y > 0)) return;
  // From a height of 10 along (1, -1) the speeds are about 14.1 across and -14.1 down, so the
  // flight takes 0.71 s and lands 10 further in x.
  m_flightTime = (-m_start.y) / dy;
  m_target = m_start + v * kBallSpeed;
  m_target.y = 0;
  m_target.x = m_start.x + (-m_start.y) * dx / dy;
  // A nearly level shot can make the divisions overflow; returning here leaves the proxy null.
  if (!(std::isfinite(m_flightTime) && std::isfinite(m_target.x))) return;
  const float to[3] = {m_target.x, m_target.y, m_target.z};
  const float none[3] = {0, 0, 0};
  m_proxy = NewFireProxy(m_start, m_size, m_color, m_flightTime, LerpVec3, to, none);
  SpawnFireBallPiece(m_start, m_size, m_color, m_flightTime, LerpVec3, to, none, false);
}

// Needs a proxy already updated for this step, because its current position is read here. When a
// long step yields several ticks, their puffs are all born at that one position.
void CFireFlight::TrailSmoke(double dt, bool depth_test) {
  for (std::int64_t n = TruncatedTicks(m_time, dt, 0.025); n > 0; --n) {
    const D3DXVECTOR3 at(m_proxy->m_cur.position[0], m_proxy->m_cur.position[1], m_proxy->m_cur.position[2]);
    CBillboard* puff = SpawnSmokeDrift(at, (0.7f + 0.1f * SpawnFraction()) * m_size, m_color, nullptr, 0.4);
    if (puff && !depth_test) puff->m_depthTest = 0;
  }
}

bool FireBallUpdate(CFireFlight& ball, double dt) {
  if (!ball.m_proxy) return false;
  // An effect whose group is masked out gets a step of 0, so its proxy holds its place.
  const double step = (ball.m_updateMask & EffectUpdateMask) ? dt : 0.0;
  ball.m_proxy->m_time += step;
  // The step that ends the flight returns before any smoke is dropped.
  if (!ball.m_proxy->Update(step)) return false;
  ball.TrailSmoke(step, false);
  return true;
}

CFireShoot::CFireShoot(float angle, float size, const D3DXVECTOR3& position, std::uint32_t color, float speed,
                       float flight_time, float height, bool ground_flames, double start_time)
    : CFireFlight(5, start_time, 0, size, color) {
  m_flightTime = flight_time == 0 ? 1.0 : flight_time;
  m_start = D3DXVECTOR3(position.x, position.y, position.z - 1);
  const float d = speed == 0 ? 20.0f : speed;
  // Maps 1 to an angle of 0 and -1 to -pi, so the cosine gives +1 or -1. With the default speed of
  // 20 and a flight of 0.8 s the reach is 16.
  const float phi = (angle - 1) * kFirePi / 2;
  const float reach = d * static_cast<float>(m_flightTime);
  m_target = m_start + D3DXVECTOR3(reach * std::cos(phi), reach * std::sin(phi), 0);
  // A lob is brought down to the ground plane while x keeps the full reach.
  if (height > 0) m_target.y = 0;
  const float to[3] = {m_target.x, m_target.y, m_target.z};
  const float apex[3] = {0, height, 0};
  m_proxy = NewFireProxy(m_start, size, 0xC8C85032, m_flightTime, ArcVec3, to, apex);
  m_proxy->m_extendedTracks |= ExtendedTrackBit(kTrackPosition);
  SpawnFireBallPiece(m_start, size, color, m_flightTime, ArcVec3, to, apex, true);
  fire_sounds();
  if (!ground_flames) return;
  // Starting the flames' clock at -delay holds them until 0.1 s before landing: a flight of 0.8 s
  // gives -0.7. Shorter flights than 0.1 s are clamped to 0.
  const double delay = std::fmax(0.0, m_flightTime - 0.1);
  for (float side : {angle, -angle}) {
    EffectRequest row;
    row.id = 116;
    row.position = m_target;
    row.direction.x = side;
    row.scale = 0.5f * size;
    row.param1.f = 3.0f;
    row.param2.f = 0;
    if (CGroundFlame* flames = SpawnGroundFlame(row, 0xC8643296, false)) {
      flames->m_time = -delay;
      // From here the shot owns the flames and must step and delete them.
      m_children.push_back(flames);
    }
  }
}

CFireShoot::~CFireShoot() {
  // Frees flames still waiting or burning when the shot is destroyed early; the base destructor
  // then frees the proxy.
  for (CEffect* child : m_children) delete child;
}

bool CFireShoot::Update(double dt) {
  if (!m_proxy) return false;
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  for (auto it = m_children.begin(); it != m_children.end();) {
    CEffect* child = *it;
    child->m_time += step;
    // A child with a negative clock is kept without being updated. A finished one is deleted and
    // erased, and erase already returns the next element, so the iterator is not advanced again.
    if (child->m_time < 0 || child->Update(step)) {
      ++it;
      continue;
    }
    delete child;
    it = m_children.erase(it);
  }
  // After landing the shot stays alive for its flames; with none left it ends here.
  if (m_time >= m_flightTime) return !m_children.empty();
  m_proxy->m_time += step;
  if (!m_proxy->Update(step)) return !m_children.empty();
  TrailSmoke(step, true);
  return true;
}

void CFireShoot::AddScreenRects(std::vector<EffectScreenRect>& rects) {
  if (m_flightTime > m_time) ProxyScreenRectShrunk(m_proxy, rects);
  for (CEffect* child : m_children)
    if (child->m_time >= 0) child->AddScreenRects(rects);
}

CFireBall::CFireBall(float dx, float size, const D3DXVECTOR3& position, std::uint32_t color, float dy,
                     double start_time)
    : CFireFlight(5, start_time, 0, size, color) {
  m_start = m_target = D3DXVECTOR3(position.x, position.y, position.z - 1);
  LaunchToGround(D3DXVECTOR3(dx, dy, 0));
}

CFireBreath2::CFireBreath2(float side, float size, const D3DXVECTOR3& position, std::uint32_t color, float fraction,
                           double start_time)
    : CFireFlight(5, start_time, 0, size, color) {
  m_start = m_target = D3DXVECTOR3(position.x, position.y, position.z - 1);
  // A fraction of 0.25 gives -45 degrees, down toward +x; the mirror gives 225 degrees, equally
  // steep toward -x. A fraction of 0 is level, so no ball is built.
  float phi = -kFirePi * fraction;
  if (side < 0) phi = kFirePi - phi;
  LaunchToGround(D3DXVECTOR3(std::cos(phi), std::sin(phi), 0));
}

CRotateFireBall::CRotateFireBall(float size, const D3DXVECTOR3& position, float turn_offset, double start_time)
    : CFireFlight(5, start_time, 0, size, 0xC8C85032) {
  m_flightTime = 3.0;
  m_start = m_target = position;
  const float theta = 2 * kFirePi * turn_offset;
  const float sigma = turn_offset >= 0 ? 1.0f : -1.0f;
  const float from[3] = {0, theta, 0};
  // The second component is the angle and the third the radius. An offset of 0.25 turns from pi/2
  // to 5 pi/2 and -0.25 from -pi/2 to -5 pi/2, while the radius grows from 0 to 5 * size.
  const float to[3] = {0, theta + 2 * kFirePi * sigma, 5 * size};
  m_proxy = NewFireProxy(position, size, m_color, m_flightTime, OrbitVec3, from, to);
  SpawnFireBallPiece(position, size, m_color, m_flightTime, OrbitVec3, from, to, false);
  fire_sounds();
}

}  // namespace efEffect
