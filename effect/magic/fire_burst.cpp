/*
 * Throws fire along straight paths and trails smoke behind it. A burst owns invisible proxies that
 * tell it where the fire is: one falls, and when its flight ends Burst swaps it for eight flying
 * outward, and the effect ends once they are gone. The visible fireballs are separate pieces sent
 * along the same paths. A breath owns nothing and only lays puffs from start to end; the series
 * and fan spawners launch many of them with staggered clocks.
 */
#include "effect/magic/fire_burst.h"

#include <cmath>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/proxy_rects.h"
#include "effect/magic/fire_shot.h"

namespace {

constexpr float kBurstPi = static_cast<float>(kEffectPi);

void play_fire(std::initializer_list<const char*> names) {
  for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// Advances an owned proxy; false once its flight has ended.
bool fly(CBillboard* proxy, double step) {
  proxy->m_time += step;
  return proxy->Update(step);
}

D3DXVECTOR3 where(const CBillboard* b) {
  return D3DXVECTOR3(b->m_cur.position[0], b->m_cur.position[1], b->m_cur.position[2]);
}

}  // namespace

CBillboard* SpawnFireShard(const D3DXVECTOR3& position, std::uint32_t color, float angle, float length,
                           double duration, float size) {
  // A path without a finite length or time bursts where it starts.
  if (!std::isfinite(length) || !std::isfinite(duration)) {
    length = 0;
    duration = 0;
  }
  const D3DXVECTOR3 target = position + D3DXVECTOR3(length * std::cos(angle), length * std::sin(angle), 0);
  const float to[3] = {target.x, target.y, target.z};
  const float none[3] = {0, 0, 0};
  // The proxy and the visible piece get the same path and time, which is what keeps them together.
  // The caller owns the returned proxy and has to step and delete it.
  CBillboard* proxy = NewFireProxy(position, size, color, duration, LerpVec3, to, none);
  SpawnFireBallPiece(position, size, color, duration, LerpVec3, to, none, false);
  return proxy;
}

efEffect::CFireBurst* SpawnFireBurst(const EffectRequest& request, std::uint32_t color) {
  EffectSpawnGroup2 = request.param2.f != 0 ? 1 : 0;
  // param1 is a share of a half turn below the horizontal: 0.25 gives -45 degrees, and with a
  // negative direction.x the mirrored 225 degrees.
  float phi = -kBurstPi * request.param1.f;
  if (request.direction.x < 0) phi = kBurstPi - phi;
  const D3DXVECTOR3& p = request.position;
  auto* burst = new efEffect::CFireBurst(D3DXVECTOR3(p.x, p.y, p.z - 1), request.scale, color, phi, request.time);
  const float h = p.y;
  const float across = h * std::fabs(std::cos(phi) / std::sin(phi));
  const float length = std::sqrt(across * across + (h * std::sin(phi)) * (h * std::sin(phi)));
  // The fall takes one second for every 18 units of height. A param1 of 0 with direction.x not
  // negative makes the sine zero and the length non-finite, which SpawnFireShard turns into a
  // burst on the spot.
  burst->m_falling = SpawnFireShard(burst->m_position, color, phi, length, std::fabs(h / 18), request.scale);
  play_fire({"ef064", "ef063"});
  EffectSpawnGroup2 = 0;
  return burst;
}

int SpawnFireBreathSeries(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float size, std::uint32_t color,
                          int count) {
  const D3DXVECTOR3 d = end - start;
  // Breaths travel 100 units a second, so 50 units take 0.5 s; each later one starts 0.2 s after
  // the one before.
  const double flight = D3DXVec3Length(&d) / 100.0;
  for (int i = 0; i < count; ++i) new efEffect::CFireBreath(flight, start, end, size, color, true, -0.2 * i);
  return count;
}

void SpawnFireBreathFan(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float size, int color_index,
                        double duration) {
  static constexpr std::uint32_t kColors[] = {0xC8C85032, 0xC86464C8, 0xA064FA14,
                                              0xC8969632, 0xC8643296, 0xC8C86432};
  const std::uint32_t color = color_index >= 1 && color_index <= 6 ? kColors[color_index - 1] : kColors[0];
  const D3DXVECTOR3 d = end - start;
  // Ten seconds of sending at most, as the request readers hold a duration.
  const double span = std::isfinite(duration) ? std::fmin(duration, 10.0) : 0.0;
  // One breath per 0.2 s, and at least one: a duration of 1 gives 5 in each direction, and the cap
  // of 10 gives 50, or 250 over the fan.
  const int n = static_cast<int>(std::fmax(span / 0.2, 1.0));
  for (int j = 0; j < 5; ++j) {
    // Five headings from -36 to 36 degrees in steps of 18, turned about the y axis so that the
    // height difference stays as it was.
    const float theta = static_cast<float>(j - 2) * kBurstPi / 10;
    const D3DXVECTOR3 turned(d.x * std::cos(theta) + d.z * std::sin(theta), d.y,
                             d.z * std::cos(theta) - d.x * std::sin(theta));
    SpawnFireBreathSeries(start, start + turned, size, color, n);
  }
  play_fire({"ef064", "ef063"});
}

namespace efEffect {

CFireBurst::CFireBurst(const D3DXVECTOR3& position, float size, std::uint32_t color, float angle, double start_time)
    : CEffect(5, 1, 1, start_time, 0), m_position(position), m_size(size), m_color(color), m_angle(angle) {}

CFireBurst::~CFireBurst() {
  delete m_falling;
  for (CBillboard* shard : m_shards) delete shard;
}

void CFireBurst::Burst() {
  // Read the position first: the falling proxy is deleted at the end of this method.
  const D3DXVECTOR3 at = where(m_falling);
  SpawnRingWaveNoDepth(at, 0x8CFFFFFF, 6 * m_size, m_color, 1.0f, 0.7);
  // On a coin flip the eight directions, 45 degrees apart, are turned by half a gap (22.5
  // degrees), so that bursts do not all look alike.
  const bool turned = (ostrel::random_range(ostrel::random_range_full) & 1) == 0;
  const float offset = turned ? kBurstPi / 8 : 0.0f;
  m_shards.assign(8, nullptr);
  for (int i = 0; i < 8; ++i)
    m_shards[i] = SpawnFireShard(at, m_color, static_cast<float>(i) * kBurstPi / 4 + offset, 30, 1.5, 0.3f * m_size);
  play_fire({"ef060", "ef061", "ef064", "ef063"});
  delete m_falling;
  m_falling = nullptr;
}

void CFireBurst::Smoke(double dt) {
  // Smoke rises from the falling proxy until it is gone and from each remaining shard after that.
  for (std::int64_t n = TruncatedTicks(m_time, dt, 0.025); n > 0; --n) {
    auto puff = [this](const CBillboard* from) {
      const float size = (0.7f + 0.1f * SpawnFraction()) * m_size;
      if (CBillboard* b = SpawnSmokeDrift(where(from), size, m_color, nullptr, 0.4)) b->m_depthTest = 0;
    };
    if (m_falling) {
      puff(m_falling);
      continue;
    }
    for (const CBillboard* shard : m_shards)
      if (shard) puff(shard);
  }
}

bool CFireBurst::Update(double dt) {
  if (m_updateMask & 2) EffectSpawnGroup2 = 1;
  // A masked-out burst passes a step of zero to its proxies and to Smoke, so their flight stands
  // still.
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  if (m_falling) {
    if (!fly(m_falling, step)) Burst();
  } else {
    // Erasing moves the iterator on by itself, so only a shard still in flight takes the
    // increment.
    for (auto it = m_shards.begin(); it != m_shards.end();) {
      // A shard that was never made is skipped.
      if (*it && fly(*it, step)) {
        ++it;
        continue;
      }
      delete *it;
      it = m_shards.erase(it);
    }
    // With neither a falling proxy nor shards the burst ends, so m_falling must be set before the
    // first Update. This exit has to lower the spawn flag too, or later spawns would inherit it.
    if (m_shards.empty()) {
      EffectSpawnGroup2 = 0;
      return false;
    }
  }
  Smoke(step);
  EffectSpawnGroup2 = 0;
  return true;
}

void CFireBurst::AddScreenRects(std::vector<EffectScreenRect>& rects) {
  ProxyScreenRectShrunk(m_falling, rects);
  for (const CBillboard* shard : m_shards) ProxyScreenRectShrunk(shard, rects);
}

CFireBreath::CFireBreath(double flight_time, const D3DXVECTOR3& start, const D3DXVECTOR3& end, float size,
                         std::uint32_t color, bool layer3, double start_time)
    : CEffect(kEffectLogicLayer, 1, 1, start_time, 0),
      m_flightTime(flight_time),
      m_start(start),
      m_end(end),
      m_size(size),
      m_color(color),
      m_layer3(layer3) {
  RegisterEffect(this, 1);
}

bool CFireBreath::Update(double dt) {
  const std::int64_t n = TruncatedTicks(m_time, dt, 0.01);
  for (std::int64_t i = 0; i < n; ++i) {
    // Puffs are spaced through the frame just passed instead of piling up at its end. With a
    // flight of 0.5 s, a clock of 0.30 and a dt of 0.03, three puffs land at 0.54, 0.56 and 0.58
    // of the way.
    const double f = ((m_time - dt) + 0.01 * static_cast<double>(i)) / m_flightTime;
    // A breath of no length has no point to puff along.
    if (!std::isfinite(f)) break;
    const float k = static_cast<float>(f);
    const D3DXVECTOR3 at = m_start + (m_end - m_start) * k;
    const float size = (0.2f + 0.8f * k) * (0.7f + 0.1f * SpawnFraction()) * m_size;
    SpawnBreathPuff(at, size, m_color, m_layer3 ? 3 : 5, 0.4);
  }
  // A NaN flight time compares false here, so such a breath ends at its first Update.
  return m_flightTime > m_time;
}

}  // namespace efEffect
