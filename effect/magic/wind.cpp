/*
 * Builds wind effects from many short-lived rings and particles. The standing tornado lays its
 * rings a few per tick from the base upward and adds whirls at mid height, ending once the rings
 * are laid and a minimum time has passed. The travelling one spawns its whole cloud in its
 * constructor, then steps a single billboard along the same path and ends when that billboard
 * does. Its particles follow an orbit track whose axis slides along x.
 */
#include "effect/magic/wind.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/proxy_rects.h"
#include "effect/kit/tornado_ring.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kWindPi = static_cast<float>(kEffectPi);

void wind_sound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

}  // namespace

bool TrackOrbitDrift(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                     const float* a, const float* b) {
  // A zero duration counts as finished, which avoids dividing by zero. Angle, drift and radius
  // share one eased fraction: halfway along a linear curve, angle 0 to 2 pi, drift 0 to 6 and a
  // constant radius 2 give angle pi and x = base - 2 + 3.
  const double e = ApplyEase(user.curve, duration == 0 ? 1.0 : time / duration);
  const double theta = a[0] + (b[0] - a[0]) * e;
  const double drift = a[1] + (b[1] - a[1]) * e;
  const double rho = a[2] + (b[2] - a[2]) * e;
  out[0] = static_cast<float>(base[0] + rho * std::cos(theta) + drift);
  out[1] = base[1];
  out[2] = static_cast<float>(base[2] + rho * std::sin(theta));
  return true;
}

bool SpawnMoveTornadoParticle(const D3DXVECTOR3& axis_point, float start_size, float end_size, float orbit_radius,
                              float start_angle, float drift, double duration) {
  float rotation;
  CPrimitive* p = SpawnOrbitRingPiece(axis_point, 0xA0FFFFFF, start_size, 2, duration, &rotation);
  if (!p) return false;
  D3DXVECTOR3 facing(0, 1, -0.2f);
  D3DXVec3Normalize(&facing, &facing);
  p->m_facing = facing;
  p->m_axisMode = 1;
  p->m_depthTest = 0;
  const float d = static_cast<float>(duration);
  SetOrbitTrack(p, TrackOrbitDrift, {start_angle, 0, orbit_radius},
              {start_angle + 2 * kWindPi * d, drift, orbit_radius});
  LerpSizeTo(p, end_size, end_size, EaseSquare);
  // Both end angles grow with the duration, so the pace stays the same however long the piece
  // lives: over 1.5 seconds it orbits 1.5 turns and spins 3, starting from the rotation the spawn
  // call handed back.
  LerpRotationTo(p, rotation + 4 * kWindPi * d, EaseLinear);
  FadeAlpha(p, 0.2f, 0.8f);
  return true;
}

void SpawnWindSonic(const D3DXVECTOR3& position, float scale) {
  new efEffect::CWindSonic(position, 1.3f * scale, false, 1.0f, 0);
}

void SpawnWindSonicStreaked(const D3DXVECTOR3& position, float scale) {
  new efEffect::CWindSonic(position, 1.3f * scale, true, 1.0f, 0);
  wind_sound("ef933");
  wind_sound("ef810");
}

namespace efEffect {

// Six rings per unit of height, so a height of 3 gives 18. The finite test and the cap of 1e5 come
// before the cast, because converting a NaN or an oversized float to int is undefined.
CTornado::CTornado(const D3DXVECTOR3& position, float radius, float height)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_base(position),
      m_centre(position + D3DXVECTOR3(0, 0.5f * height, 0)),
      m_radius(radius),
      m_height(height),
      // A height that is not a number lays no rings.
      m_total(std::isfinite(height) && height > 0 ? static_cast<int>(std::min(6.0f * height, 1e5f)) : 0) {
  for (const char* name : {"wind_00", "wind_03"}) HoldEffectTexture(m_resources, name);
  RegisterEffect(this, 1);
  if (m_soundFlag) {
    wind_sound("ef077");
    wind_sound("ef121");
  }
}

bool CTornado::Update(double dt) {
  const double t = m_time;
  const float r = m_radius;
  // Five rings a tick: 18 rings take four ticks, the last laying three. The m_count < m_total test
  // also keeps the division below from seeing a zero total.
  for (std::int64_t n = 5 * TruncatedTicks(t, dt, 0.02 / m_speed); n > 0 && m_count < m_total; --n) {
    const float f = static_cast<float>(m_count) / static_cast<float>(m_total);
    // 0 at the base, 1 at half height, so the width narrows from about r at the ends to about r /
    // 2 at the waist.
    const float e = std::sin(kWindPi * f);
    const float w = r * (0.9f + 0.2f * SpawnFraction()) * (2 - e) * 0.5f;
    const double life = (2.0 + 0.4 * SpawnFraction()) / m_speed;
    SpawnTornadoRing(m_base + D3DXVECTOR3(0, m_height * f, 0), 0xA0FFFFFF, w, w, r * e / 5, 4 * kWindPi * f, 2,
                     life);
    ++m_count;
  }
  for (std::int64_t n = TruncatedTicks(t, dt, 0.2 / m_speed); n > 0; --n)
    SpawnWindWhirl(m_centre, 3 * r, 0, 0x64FFFFFF, 2, (1.6 + 0.4 * SpawnFraction()) / m_speed);
  // With no rings to lay the counts match at once, and the time limit alone keeps the whirls
  // coming for 1 / m_speed seconds.
  return !(m_count == m_total && t > 1 / m_speed);
}

CMoveTornado::CMoveTornado(const D3DXVECTOR3& position, float travel, float size, double rate, double start_time)
    : CEffect(5, 1, 1, start_time, 0), m_size(size) {
  const double life = 15.0 / rate;
  const D3DXVECTOR3 start(position.x, position.y, position.z - 1);
  const D3DXVECTOR3 end(position.x + 15 * travel, position.y, position.z - 1);
  const float s = size;
  // Stands for the whole cloud in the screen rectangles: it covers the same 15 * travel and halves
  // its width as the particles do. This class steps and deletes it itself.
  BillboardDesc desc(0, start, 1.2f * s, 2.4f * s, m_color, nullptr);
  desc.offset[1] = 0.5f;
  m_proxy = new CBillboard(life, desc, 5);
  LerpPositionTo(m_proxy, end, EaseLinear);
  LerpSizeTo(m_proxy, 0.6f * s, 2.4f * s, EaseSquare);
  for (int i = 0; i < 120; ++i) {
    const float f = static_cast<float>(i) / 120.0f;
    const float e = static_cast<float>(EaseSinHalf(f));
    const float w = (0.9f + 0.2f * SpawnFraction()) * 1.2f * s * (2 - e) * 0.5f;
    const double d = (0.9 + 0.2 * SpawnFraction()) * life;
    // The orbit radius runs opposite to the width: 0 at the bottom, 0.24 s at the waist.
    SpawnMoveTornadoParticle(start + D3DXVECTOR3(0, 2.4f * s * f, 0), w, w / 2, 0.24f * s * e, 4 * kWindPi * f,
                             15 * travel, d);
  }
  for (const char* name : {"ef940", "ef077b", "ef048", "ef064"}) wind_sound(name);
  RegisterEffect(this, 1);
}

CMoveTornado::~CMoveTornado() { delete m_proxy; }

bool CMoveTornado::Update(double dt) {
  if (!m_proxy) return false;
  // When the update mask excludes this effect the step is zero, so the proxy's clock stands still
  // while its Update still runs.
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  m_proxy->m_time += step;
  return m_proxy->Update(step);
}

void CMoveTornado::AddScreenRects(std::vector<EffectScreenRect>& rects) { ProxyScreenRectShrunk(m_proxy, rects); }

}  // namespace efEffect
