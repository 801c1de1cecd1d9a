/*
 * Lays a row of flames along x and keeps hold of their region billboards alone. SpawnGroundFlame
 * turns a signed count into a direction and a total; each update then ages the regions, has
 * LayFlame lay the flames that have come due, and ends the row once the last one has burnt out.
 * The regions are owned here and feed AddScreenRects, while a CFlame registers itself and emits
 * puffs on its own clock, so the row does not delete it.
 */
#include "effect/magic/ground_flame.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/proxy_rects.h"
#include "effect/kit/rise_curves.h"
#include "effect/kit/rising_aura.h"

efEffect::CGroundFlame* SpawnGroundFlame(const EffectRequest& request, std::uint32_t color, bool strong) {
  const float p1 = request.param1.f;
  // A count that is not a number, or beyond any row's use, lays nothing.
  const double clamped = std::isfinite(p1) ? std::fmax(-1000.0, std::fmin(1000.0, p1)) : 0.0;
  // The cast drops the fraction: -2.7 becomes -2, which turns the row round and lays two flames,
  // while -0.5 becomes 0 and lays none.
  int n = static_cast<int>(clamped);
  float d = request.direction.x;
  if (n < 0) {
    d = -d;
    n = -n;
  }
  return new efEffect::CGroundFlame(request.position, d, request.scale, color, static_cast<std::uint32_t>(n), strong,
                                    request.time);
}

namespace efEffect {

CGroundFlame::CGroundFlame(const D3DXVECTOR3& position, float direction, float size, std::uint32_t color,
                           std::uint32_t total, bool strong, double start_time)
    : CEffect(5, 1, 1, start_time, 0),
      m_position(position),
      m_direction(direction),
      m_size(size),
      m_color(color),
      m_total(total),
      m_strong(strong) {}

CGroundFlame::~CGroundFlame() {
  for (CBillboard* b : m_regions) delete b;
}

void CGroundFlame::LayFlame(std::uint32_t i) {
  const float s = m_size;
  const D3DXVECTOR3 foot(m_position.x + 1.5f * s * m_direction * static_cast<float>(i), m_position.y + 0.3f,
                         m_position.z);
  BillboardDesc desc(0, foot, s, 0, 0xFFFFFFFF, nullptr);
  desc.offset[1] = 1;
  auto* region = new CBillboard(m_flameLife, desc, 5);
  const float k = m_strong ? 1.2f : 1.0f;
  LerpSizeTo(region, k * s, 1.5f * k * s, EaseSqrtRiseQuarter);
  // Gives the region the age it would have had if flame i had begun at i * m_interval, so a long
  // frame causes no drift: flame 2 laid at 0.25 s starts with 0.05 of its 0.8 s gone.
  region->m_time = m_time - m_interval * static_cast<double>(i);
  m_regions.push_back(region);
  new CFlame(foot, 1.5f * s, 3 * s, m_color);
  PlaySoundEffect("ef064", 100, 0);
  for (int twice = 0; twice < 2; ++twice) {
    const float r = (0.8f + 0.4f * SpawnFraction()) * 2.8f * s;
    SpawnWindStreak(foot, m_color, m_flameLife, 0.4f * r, r, 5);
    SpawnWindStreak(foot, m_color, m_flameLife, 0.2f * r, 0.7f * r, 5);
  }
  if (m_strong) new CUpper(foot, 0xC8C85032, 1.0f, false, 5, 1.2f * s);
}

bool CGroundFlame::Update(double dt) {
  // While the update bit is clear the step is 0, so the regions' own clocks stand still.
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  for (CBillboard*& region : m_regions) {
    if (!region) continue;
    region->m_time += step;
    if (!region->Update(step)) {
      delete region;
      region = nullptr;
    }
  }
  if (m_count < m_total && m_interval != 0) {
    // A long frame may owe several flames, so the loop checks the total as well; m_count carries
    // the next flame's index from one update to the next.
    for (std::int64_t n = TruncatedTicks(m_time, step, m_interval); n > 0 && m_count < m_total; --n) {
      LayFlame(m_count);
      if (++m_count == m_total && m_strong) PlaySoundEffect("ef063", 100, 0);
    }
  }
  // A row of no flames has nothing to wait for.
  if (m_total == 0) return false;
  // The last flame starts at (m_total - 1) * 0.1 s and then needs its 0.8 s, so five flames last
  // 1.2 s. The subtraction is unsigned: without the return above, a total of 0 would wrap to
  // 4294967295.
  return m_time < static_cast<double>(m_total - 1) * m_interval + m_flameLife;
}

void CGroundFlame::AddScreenRects(std::vector<EffectScreenRect>& rects) {
  for (const CBillboard* region : m_regions) ProxyScreenRect(region, rects);
}

CFlame::CFlame(const D3DXVECTOR3& position, float puff_size, float rise, std::uint32_t color)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_position(position),
      m_puffSize(puff_size),
      m_rise(rise),
      m_color(color) {
  RegisterEffect(this, 1);
}

bool CFlame::Update(double dt) {
  if (m_interval != 0) {
    for (std::int64_t n = TruncatedTicks(m_time, dt, m_interval); n > 0; --n)
      SpawnFlameSmoke(m_position, m_puffSize, m_rise, m_color, m_puffDuration);
  }
  return m_life > m_time;
}

}  // namespace efEffect
