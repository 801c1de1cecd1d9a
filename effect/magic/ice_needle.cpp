/*
 * Grows ice needles in groups and keeps unseen region billboards that supply the screen
 * rectangles. CIceNeedle works out in Update how many groups are due and has LayGroup spawn the
 * crystals, glows and streaks of each and store one region. CIceSpecial holds a single region for
 * a whole column; SpawnIceSpecial builds the needles themselves as registered one-group effects
 * with staggered clocks and returns just the region holder. Both classes own their regions, age
 * them through advance_regions and delete what is left when destroyed.
 */
#include "effect/magic/ice_needle.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/ice_crystal.h"
#include "effect/kit/proxy_rects.h"
#include "effect/kit/rise_curves.h"

namespace {

// A row longer than this would keep laying groups past the ten seconds a
// request may hold anything back.
constexpr int kMaxGroups = 56;

void hold_ice_textures(EffectResources& resources) {
  for (const char* name : {"ice_00", "cross_00", "wind_00"}) HoldEffectTexture(resources, name);
}

// The owned, never drawn billboards: advanced by the step, deleted (their
// entries null) when they end.
void advance_regions(std::vector<CBillboard*>& regions, double step) {
  for (CBillboard*& b : regions) {
    if (!b) continue;
    b->m_time += step;
    if (!b->Update(step)) {
      delete b;
      b = nullptr;
    }
  }
}

void region_rects(const std::vector<CBillboard*>& regions, std::vector<EffectScreenRect>& rects) {
  for (const CBillboard* b : regions)
    if (b) ProxyScreenRect(b, rects);
}

}  // namespace

namespace efEffect {

// The clamp keeps m_total at 1 or more, which LayGroup needs for its division and Update for its
// unsigned m_total - 1. At the upper end, the 56th group is due at 55 * 0.18 = 9.9 s.
CIceNeedle::CIceNeedle(float slant, float size, const D3DXVECTOR3& position, int groups, bool registered,
                       double start_time)
    : CEffect(5, 1, 1, start_time, 0),
      m_position(position),
      m_slant(slant),
      m_size(size),
      m_total(static_cast<std::uint32_t>(std::clamp(groups, 1, kMaxGroups))) {
  D3DXVECTOR3 axis(slant, 3, 0);
  D3DXVec3Normalize(&m_axis, &axis);
  if (registered) RegisterEffect(this, 5);
  hold_ice_textures(m_resources);
}

CIceNeedle::~CIceNeedle() {
  for (CBillboard* b : m_regions) delete b;
}

void CIceNeedle::LayGroup(std::uint32_t i) {
  const double t = m_time;
  const float a = m_slant;
  // Groups grow along the row from just over half size to full size: of five, the first has 0.6 of
  // m_size and the last 1.0, while a lone group has the full size. The spacing below uses the same
  // value, so the gaps widen too.
  const float si = m_size * static_cast<float>(i + 1 + m_total) / static_cast<float>(2 * m_total);
  const D3DXVECTOR3 foot(m_position.x + 1.5f * a * si * static_cast<float>(i), m_position.y + 0.3f, m_position.z);
  // The group's age, counted from its due time. It is passed to the region and the crystals alike
  // so that they grow in step, and it is negative when the effect's own clock is still below zero.
  const double start = t - m_interval * i;

  const D3DXVECTOR3 region_at = a == 0 ? foot : foot + D3DXVECTOR3(0.8f * a * si, 0, 0);
  BillboardDesc desc(0, region_at, si, 0, 0xFFFFFFFF, nullptr);
  desc.offset[1] = 1;
  auto* region = new CBillboard(m_life, desc, 5);
  // The final 3.45 * si is half the 6.9 * si of the tallest needle. A slanted group gets a wider
  // region, whose centre was moved along the slant above.
  LerpSizeTo(region, (a == 0 ? 1.5f : 2.1f) * si, 3.45f * si, EaseSqrtRiseFifth);
  region->m_time = start;
  m_regions.push_back(region);

  struct needle_t {
    float x_factor;  // of the axis' x
    float height;    // of si
  };
  static constexpr needle_t kNeedles[5] = {{0, 6.9f}, {-1, 4.5f}, {1, 4.5f}, {-2, 3}, {2, 3}};
  D3DXMATRIX lean;
  D3DXMatrixRotationZ(&lean, -0.3f * a);
  // The factor spreads the needles by scaling the axis' x, and the matrix then tips the whole fan
  // toward the slant by 0.3 radians per unit. With a slant of 0 that x is 0, so all five point
  // straight up.
  for (const needle_t& n : kNeedles) {
    IceCrystalRecipe recipe;
    recipe.position = foot;
    recipe.duration = m_life;
    recipe.width = si;
    recipe.height = n.height * si;
    const D3DXVECTOR3 axis(n.x_factor * m_axis.x, m_axis.y, m_axis.z);
    D3DXVec3TransformNormal(&recipe.axis, &axis, &lean);
    recipe.has_axis = true;
    recipe.finish = ostrel::saturate_to_uint32(2.0 * si);
    recipe.growth = EaseSqrtRiseFifth;
    recipe.needle = true;
    recipe.time = start;
    SpawnIceCrystal(recipe);
  }
  SpawnIceGlow(foot, 1.4f * si, 0xA0643296, m_life);
  SpawnIceGlow(foot, 1.4f * si, 0xA06464C8, m_life);
  const float r = (0.8f + 0.4f * SpawnFraction()) * 2.8f * si;
  SpawnWindStreak(foot, 0xB4FFFFFF, m_life, 0.4f * r, r, 2);
  SpawnWindStreak(foot, 0xB4FFFFFF, m_life, 0.2f * r, 0.7f * r, 2);
  PlaySoundEffect("ef051", 100, 0);
}

bool CIceNeedle::Update(double dt) {
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  const double t = m_time;
  // Must come before the laying below: a new region already carries its right age and would
  // otherwise be advanced by this step a second time.
  advance_regions(m_regions, step);
  if (m_count < m_total) {
    std::int64_t m = m_interval > 0 ? TruncatedTicks(t, step, m_interval) : 0;
    // The first group is laid on the first update even if no interval has passed, or if the clock
    // is still negative as in the needle column.
    if (m_count == 0) m = std::max<std::int64_t>(m, 1);
    for (; m > 0 && m_count < m_total; --m) LayGroup(m_count++);
  }
  if (t >= m_life) PlaySoundEffect("ef095", 100, 0);
  // Five groups last 4 * 0.18 + 0.8 = 1.52 s.
  return t < (m_total - 1) * m_interval + m_life;
}

void CIceNeedle::AddScreenRects(std::vector<EffectScreenRect>& rects) { region_rects(m_regions, rects); }

CIceSpecial::CIceSpecial(const D3DXVECTOR3& top, float height, float width, double start_time)
    : CEffect(5, 1, 1, start_time, 0), m_top(top), m_height(height), m_width(width) {}

CIceSpecial::~CIceSpecial() {
  for (CBillboard* b : m_regions) delete b;
}

bool CIceSpecial::Update(double dt) {
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  advance_regions(m_regions, step);
  // True on the first update alone, because an ended region leaves a null entry behind and the
  // list never becomes empty again.
  if (m_regions.empty()) {
    BillboardDesc desc(0, m_top + D3DXVECTOR3(0, 0.3f, 0), 1.5f * m_width, 0, 0xFFFFFFFF, nullptr);
    desc.offset[1] = -1;
    auto* region = new CBillboard(m_life, desc, 5);
    LerpSizeTo(region, 3 * m_width, m_height / 2, EaseSqrtRiseTwoFifths);
    m_regions.push_back(region);
  }
  return m_time < m_life;
}

void CIceSpecial::AddScreenRects(std::vector<EffectScreenRect>& rects) { region_rects(m_regions, rects); }

}  // namespace efEffect

efEffect::CIceNeedle* SpawnIceNeedle(const EffectRequest& request) {
  int n = ostrel::saturate_to_int32(std::trunc(static_cast<double>(request.param1.f)));
  float a = request.direction.x;
  if (n < 0) {
    a = -a;
    // Negating INT32_MIN would overflow, so it becomes INT32_MAX, which the constructor then
    // clamps like any large count.
    n = n == INT32_MIN ? INT32_MAX : -n;
  }
  return new efEffect::CIceNeedle(a, request.scale, request.position, n, false, request.time);
}

efEffect::CIceSpecial* SpawnIceSpecial(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = 1.5f * request.scale;
  const float s2 = 1.5f * s;
  const float h = 20 * s;
  for (int i = 0; i < 6; ++i) {
    // Rows run from the top down to the ground: with a scale of 1, h is 30 and the rows stand 30,
    // 24, 18, 12, 6 and 0 above the position.
    const float y = p.y + h * static_cast<float>(5 - i) / 5;
    struct column_t {
      float x, slant, size;
    };
    const column_t needles[3] = {{s2, 1, s}, {-s2, -1, s}, {0, 0, s2}};
    for (const column_t& c : needles) {
      auto* needle = new efEffect::CIceNeedle(c.slant, c.size, D3DXVECTOR3(p.x + c.x, y, p.z), 1, true, 0);
      // Each lower row starts 0.04 s later. The last begins at -0.2 s and has run its 0.8 s after
      // 1.0 s, within the 1.2 s life of the region returned below.
      needle->m_time = -0.04 * i;
    }
  }
  return new efEffect::CIceSpecial(D3DXVECTOR3(p.x, p.y + 35 * s, p.z), 35 * s, s2, request.time);
}
