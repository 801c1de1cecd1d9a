/*
 * Builds ice spells from one kind of crystal, dressed with wind streaks, glows and sparkles. The
 * helpers fill a crystal recipe or spawn the dressing around a point. Two effects, CGlaciation and
 * CIce, lay their crystals over several updates and give each the life that is left, so that early
 * and late ones end together. The spike, the clusters and the ball spawn everything in one call
 * and use delays for what has to happen later. Sounds are timed separately and have to be kept in
 * step with the crystal lives by hand.
 */
#include "effect/kit/glaciation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/float_cast.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/ice_crystal.h"
#include "effect/kit/proxy_rects.h"
#include "effect/kit/rise_curves.h"

namespace {

constexpr float kIcePi = static_cast<float>(kEffectPi);
// 1 + e / (pi / 2): the height factor of an upright crystal.
const float kUpright = 1 + std::exp(1.0f) / (kIcePi / 2);

void ice_sound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

// Uses the saturating conversion because a plain cast from float to an unsigned integer is
// undefined when the value is out of range.
std::uint32_t finish_of(float value) { return ostrel::saturate_to_uint32(value); }

D3DXVECTOR3 ice_unit(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

// Two wind streaks of one life at a point, from 0.4 R to R and 0.2 R to
// 0.7 R; both `delay` late.
void wind_pair(const D3DXVECTOR3& at, float strength, std::uint32_t color, double delay = 0) {
  const float r = strength * (0.8f + 0.4f * SpawnFraction());
  const double life = 0.7 + 0.2 * SpawnFraction();
  if (CBillboard* b = SpawnWindStreak(at, color, life, 0.4f * r, r, 2)) b->m_time = -delay;
  if (CBillboard* b = SpawnWindStreak(at, color, life, 0.2f * r, 0.7f * r, 2)) b->m_time = -delay;
}

// The crystal sparkle: a cross sparkle of the ice blue.
void crystal_sparkle(const D3DXVECTOR3& at, float size_base, double delay) {
  const double life = 1.5 + 0.7 * SpawnFraction();
  SpawnCrossSparkle(at, 0xFF6464C8, life, (4 + 4 * SpawnFraction()) * size_base, kIcePi / 4, delay);
}

// A base glow at a point and a glow pair at random heights above it.
void ice_glows(const D3DXVECTOR3& at, float width, float height, double life, double delay = 0) {
  SpawnIceGlow(at, 1.2f * width, 0x406464C8, life, delay);
  for (std::uint32_t color : {0xA0643296u, 0xA03232C8u})
    SpawnIceGlow(at + D3DXVECTOR3(0, SpawnFraction() * height, 0), 0.8f * width, color, life, delay);
}

// The point a sparkle shows at: a random height up the crystal.
D3DXVECTOR3 up_the_crystal(const D3DXVECTOR3& at, float height) {
  return at + D3DXVECTOR3(0, SpawnFraction() * height, 0);
}

// Sets just the fields shared by the spells; the others keep the recipe's defaults until a caller
// changes them.
IceCrystalRecipe ice_crystal(const D3DXVECTOR3& at, double life, float width, float height, std::uint32_t finish) {
  IceCrystalRecipe recipe;
  recipe.position = at;
  recipe.duration = life;
  recipe.width = width;
  recipe.height = height;
  recipe.finish = finish;
  return recipe;
}

// Works on its own copy of the recipe and normalises the axis, so callers can pass a plain sum of
// vectors.
IceCrystalRecipe ice_leaning(IceCrystalRecipe recipe, const D3DXVECTOR3& axis) {
  recipe.has_axis = true;
  recipe.axis = ice_unit(axis);
  return recipe;
}

}  // namespace

// The table is a function static: it is built once, on the first call, and the returned pointer
// stays valid afterwards. Callers must keep their index below 25.
const D3DXVECTOR3* GlaciationDirections() {
  static const auto table = [] {
    std::array<D3DXVECTOR3, 25> d{};
    d[0] = D3DXVECTOR3(0, 1, 0);
    int at = 1;
    struct ring_t {
      int count;
      float offset, lift;
    };
    // The counts 3, 6, 9 and 6 plus the upright first entry must add up to the array's 25. The
    // lifts step down from 67.5 degrees through 45 and 22.5 to 0. In the ring of six, entry 1 lies
    // at 60 + 60 = 120 degrees.
    const ring_t rings[4] = {{3, 0, 3 * kIcePi / 8},
                             {6, kIcePi / 3, kIcePi / 4},
                             {9, kIcePi / 6, kIcePi / 8},
                             {6, kIcePi / 9, 0}};
    for (const ring_t& r : rings)
      for (int i = 0; i < r.count; ++i)
        d[at++] = DirectionFromAngles(static_cast<float>(i) * 2 * kIcePi / static_cast<float>(r.count) + r.offset,
                                      r.lift);
    return d;
  }();
  return table.data();
}

namespace efEffect {

CGlaciation::CGlaciation(const D3DXVECTOR3& position, double duration, double delay, float scale)
    : CEffect(5, 1, 1, 0.0, 0), m_duration(duration), m_position(position), m_scale(scale) {
  RegisterEffect(this, 1);
  BillboardDesc desc(0, position, 0, 0, 0xFFFFFFFF, nullptr);
  // From scale 1 up the proxy has a fixed size of 100; below that it starts at 0 and grows to 12 *
  // scale, so 0.5 ends at 6.
  if (scale >= 1) {
    desc.size[0] = desc.size[1] = 100;
  } else {
    desc.offset[1] = 1;
  }
  // The proxy belongs to this effect, which advances it in Update and deletes it in the
  // destructor.
  m_proxy = new CBillboard(duration, desc, 5);
  // Written as a negation so that a scale that is not a number takes the same branch as in the
  // test above.
  if (!(scale >= 1)) LerpSizeTo(m_proxy, 12 * scale, 12 * scale, EaseSqrtRisePoint15);
  // The result is dropped: the call just gets the table built before the first crystal needs it.
  GlaciationDirections();
  for (const char* name : {"ice_00", "cross_00", "wind_00"}) HoldEffectTexture(m_resources, name);
  ice_sound("ef376", delay);
  ice_sound("ef051", delay);
  // The clock starts below zero to hold back the pieces; the sounds were given the same delay
  // directly.
  m_time = -delay;
}

CGlaciation::~CGlaciation() { delete m_proxy; }

bool CGlaciation::Update(double dt) {
  if (!m_proxy) return false;
  // The proxy's clock moves before its Update, since an effect's m_time already includes the
  // current step.
  m_proxy->m_time += dt;
  m_proxy->Update(dt);
  const double t = m_time;
  const float s = m_scale;
  const D3DXVECTOR3& p = m_position;
  // Tests the start of the step, so a step that runs across 0.6 s still emits its streaks.
  if (t - dt < 0.6) {
    for (std::uint64_t n = EmissionCount(t, dt, 0.1); n > 0; --n) {
      // The life is drawn before the radius, the reverse of wind_pair; using that helper here
      // would reorder the random draws.
      const double life = 0.7 + 0.2 * SpawnFraction();
      const float r = 23.8f * s * (0.8f + 0.4f * SpawnFraction());
      SpawnWindStreak(p, 0xC8FFFFFF, life, 0.4f * r, r, 2);
      SpawnWindStreak(p, 0xC8FFFFFF, life, 0.2f * r, 0.7f * r, 2);
    }
  }
  const D3DXVECTOR3* directions = GlaciationDirections();
  // One crystal every 0.01 s makes the star complete after about 0.25 s. The count is checked
  // again inside the loop because one long step can ask for more crystals than are left.
  for (std::uint64_t n = m_made < 25 ? EmissionCount(t, dt, 0.01) : 0; n > 0 && m_made < 25; --n) {
    const D3DXVECTOR3& d = directions[m_made];
    const float c = 3 * s * (0.8f + 0.4f * SpawnFraction());
    // Steeper crystals are taller: at scale 1 the upright one (d.y = 1) is about 32.8 high and a
    // level one (d.y = 0) about 19.6.
    const float h = 12 * s * (1 + std::exp(d.y) / (kIcePi / 2));
    // The life is what remains until m_duration: a crystal made at 0.1 s of 1.3 s lives 1.2 s, so
    // the whole star ends at one moment.
    const double life = m_duration - t;
    IceCrystalRecipe recipe = ice_crystal(p, life, c, h, finish_of(17 * s));
    recipe.has_axis = true;
    recipe.axis = d;
    SpawnIceCrystal(recipe);
    // The square root moves the glows towards the tip: a fraction of 0.25 already lands halfway
    // up.
    for (std::uint32_t color : {0xA0643296u, 0xA06464C8u})
      SpawnIceGlow(p + d * h * std::sqrt(SpawnFraction()), 0.8f * c, color, life);
    // The draws get names of their own because C++ does not fix the order in which function
    // arguments are evaluated; inside the calls the random sequence could differ between builds.
    const float r1 = SpawnFraction();
    const float r2 = SpawnFraction();
    const float r3 = SpawnFraction();
    const float r4 = SpawnFraction();
    const D3DXVECTOR3 e = DirectionFromAngles(2 * kIcePi * r3, 2 * kIcePi * r4);
    // Sparkles scatter around a centre 8.5 * s above the foot, up to 1.5 * 8.5 = 12.75 * s away
    // from it.
    const D3DXVECTOR3 at = p + D3DXVECTOR3(0, 8.5f * s, 0) + e * 8.5f * s * (1 + 0.5f * r1) * std::sqrt(r2);
    const double sparkle_life = 1.5 + 0.7 * SpawnFraction();
    SpawnCrossSparkle(at, 0xFF6464C8, sparkle_life, (2 + 2 * SpawnFraction()) * s, kIcePi / 4, 0);
    ++m_made;
  }
  // Stands after the crystal loop, so a long step that lays the last crystals and also passes the
  // end still gets its shatter sounds.
  if (m_made == 25 && Crossed(t, dt, m_duration))
    for (const char* name : {"ef095", "ef376", "ef806", "ef803"}) ice_sound(name);
  // The effect stays 1.9 s after its crystals end: a duration of 1.3 s gives 3.2 s in all.
  return t < m_duration + 1.9;
}

void CGlaciation::AddScreenRects(std::vector<EffectScreenRect>& rects) {
  // The proxy's rectangle is reported only until the crystals end, although the effect itself
  // lives on.
  if (m_time < m_duration) ProxyScreenRect(m_proxy, rects);
}

// The side is the facing turned a quarter about the vertical: (0, 0, 1) gives (1, 0, 0). The
// facing's y is copied across, so it has to be 0 for the lanes to lie flat.
CIce::CIce(const D3DXVECTOR3& origin, const D3DXVECTOR3& facing, float step, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_origin(origin),
      m_facing(facing),
      m_side(facing.z, facing.y, -facing.x),
      m_scale(scale),
      m_step(step) {
  RegisterEffect(this, 1);
  for (const char* name : {"ice_00", "cross_00", "wind_00"}) HoldEffectTexture(m_resources, name);
  ice_sound("ef376");
  ice_sound("ef051");
}

// Lays row m as three clumps: on the path and one step to either side. Rows count from 1, so the
// first lies a full step ahead of the origin.
void CIce::LayRow(int m) {
  static const D3DXVECTOR3 kPattern[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
  const float s = m_scale;
  // Each row gets the time left until 0.8 s, the moment at which Update plays the shatter sounds
  // and ends.
  const double life = 0.8 - m_time;
  for (float lane : {0.0f, m_step, -m_step}) {
    const float e = 4 * s * (0.9f + 0.2f * SpawnFraction());
    const float h = 12 * s * kUpright;
    const D3DXVECTOR3 q = m_origin + static_cast<float>(m) * m_step * m_facing + lane * m_side;
    for (int k = 0; k < 4; ++k) {
      D3DXVECTOR3 at = q;
      D3DXVECTOR3 axis(0, 1, 0);
      if (k > 0) {
        // The index runs on across clumps and rows. Each clump takes three of the four directions,
        // so the one left out changes: the first uses 0, 1, 2, the next 3, 0, 1.
        const D3DXVECTOR3& v = kPattern[m_pattern++ % 4];
        at = q + 0.7f * v;
        // Two out for five up leans the outer crystals about 22 degrees away from the clump's
        // centre.
        axis = 2 * v + D3DXVECTOR3(0, 5, 0);
      }
      SpawnIceCrystal(ice_leaning(ice_crystal(at, life, e, h, finish_of(17 * s)), axis));
      for (int pair = 0; pair < 2; ++pair) wind_pair(at, 7 * s, 0xA0FFFFFF);
    }
    SpawnIceGlow(q, 1.2f * e, 0x406464C8, life);
    for (std::uint32_t color : {0xA0643296u, 0xA03232C8u}) SpawnIceGlow(up_the_crystal(q, h), 0.8f * e, color, life);
    crystal_sparkle(up_the_crystal(q, h), s, 0);
  }
}

bool CIce::Update(double dt) {
  const double t = m_time;
  // The increment comes first, so LayRow receives 1 to 6; at one row per 0.01 s the path is laid
  // in about 0.06 s.
  for (std::uint64_t n = m_rows < 6 ? EmissionCount(t, dt, 0.01) : 0; n > 0 && m_rows < 6; --n) LayRow(++m_rows);
  // Returning false right after the sounds keeps them from playing twice. The scale adds to them:
  // 0.6 plays "ef806" as well, 0.7 both extra ones.
  if (m_rows == 6 && t >= 0.8) {
    ice_sound("ef095");
    ice_sound("ef376");
    if (m_scale >= 0.5f) ice_sound("ef806");
    if (m_scale >= 0.7f) ice_sound("ef803");
    return false;
  }
  return true;
}

}  // namespace efEffect

efEffect::CGlaciation* SpawnGlaciation(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  return new efEffect::CGlaciation(D3DXVECTOR3(p.x, p.y, p.z - 1), 1.3, 0, request.scale);
}

void SpawnIcePath(const D3DXVECTOR3& position, float angle, float scale, float step) {
  // Angle 0 faces along z and a quarter turn along x; sine and cosine give the level unit vector
  // CIce expects. The constructor registers the effect, so the pointer is not kept.
  new efEffect::CIce(position, D3DXVECTOR3(std::sin(angle), 0, std::cos(angle)), step, scale);
}

CEffectModel* SpawnIceSpike(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float scale) {
  const float c = 4 * scale;
  const float h = 12 * scale * kUpright;
  // Adding the up vector makes a level unit direction lean 45 degrees, and a zero direction stand
  // upright.
  CEffectModel* crystal = SpawnIceCrystal(
      ice_leaning(ice_crystal(position, 0.8, c, h, finish_of(17 * scale)), direction + D3DXVECTOR3(0, 1, 0)));
  for (int pair = 0; pair < 2; ++pair) wind_pair(position, 7 * scale, 0xC8FFFFFF);
  ice_glows(position, c, h, 0.8);
  crystal_sparkle(up_the_crystal(position, h), scale, 0);
  ice_sound("ef376");
  ice_sound("ef051");
  // These two wait 0.8 s, which is the life given to the crystal.
  ice_sound("ef095", 0.8);
  ice_sound("ef376", 0.8);
  return crystal;
}

void SpawnIceCluster(const D3DXVECTOR3& position, int count, float scale, bool big) {
  struct cluster_t {
    float x, z, height;
  };
  static constexpr cluster_t kPattern[9] = {{0, 0, 1.3f},      {0.5f, -0.5f, 1},  {-0.5f, 0.5f, 1},
                                            {-0.5f, -0.5f, 1}, {0.5f, 0.5f, 1},   {0, 0.8f, 0.8f},
                                            {0, -0.8f, 0.8f},  {0.8f, 0, 0.8f},   {-0.8f, 0, 0.8f}};
  // Crystals are sized by a sixth of the scale but spaced by the full scale: at 6 they are as
  // large as a spike of scale 1, in a pattern with a unit of 7.8.
  const float s6 = scale / 6;
  const float d = 1.3f * scale;
  // The pattern holds nine crystals; a larger count lays those nine.
  const int n = std::clamp(count, 0, 9);
  // A count of 0 or less lays no crystal, but the sounds below still play.
  for (int i = 0; i < n; ++i) {
    const D3DXVECTOR3 offset(kPattern[i].x * d, 0, kPattern[i].z * d);
    const D3DXVECTOR3 at = position + offset;
    // All crystals appear at once but end 0.01 s apart, the last laid first: the ninth lives 0.72
    // s.
    const double life = 0.8 - 0.01 * i;
    const float c = 4 * s6 * (0.9f + 0.2f * SpawnFraction());
    const float h = kPattern[i].height * 12 * s6 * kUpright;
    // Outer crystals lean outwards with their offset, while the centre one has no offset and stays
    // upright.
    SpawnIceCrystal(ice_leaning(ice_crystal(at, life, c, h, finish_of(17 * s6)), offset + D3DXVECTOR3(0, 14, 0)));
    for (int pair = 0; pair < 2; ++pair) wind_pair(at, 9 * s6, 0xC8FFFFFF);
    ice_glows(at, c, h, life);
    crystal_sparkle(up_the_crystal(at, h), s6, 0);
  }
  ice_sound("ef376");
  ice_sound("ef051");
  ice_sound("ef095", 0.8);
  ice_sound("ef376", 0.8);
  if (big) ice_sound("ef806", 0.8);
}

void SpawnFallingIceCluster(const D3DXVECTOR3& position, float scale, bool big) {
  const float s = scale;
  const float s6 = s / 6;
  for (int i = 0; i < 5; ++i) {
    const double life = 1.6 - 0.1 * i;
    D3DXVECTOR3 offset(0, 0, 0);
    if (i > 0) {
      offset.z = (2 * SpawnFraction() - 1) * s;
      // The four outer crystals alternate between the two sides in x and keep at least 0.7 * s
      // away from the centre.
      offset.x = (i % 2 == 0 ? 1.0f : -1.0f) * (0.7f + 0.5f * SpawnFraction()) * s;
    }
    const D3DXVECTOR3 land = position + offset;
    const float k = i == 0 ? 1.4f : 0.8f;
    const float w = (0.9f + 0.2f * SpawnFraction()) * 4 * s6 * k;
    const float h = 12 * s6 * k;
    const float drop = i == 0 ? 20.0f : 14 + 4 * SpawnFraction();
    IceCrystalRecipe recipe = ice_crystal(land + D3DXVECTOR3(0, drop, 0), life, w, h, finish_of(17 * s6));
    recipe.has_start_scale = true;
    recipe.start_scale = D3DXVECTOR3(0, 2 * kIcePi * SpawnFraction(), 0);
    recipe.segments = 5;
    recipe.foot_alpha = 255;
    if (CEffectModel* falling = SpawnIceCrystal(recipe))
      SetModelTrack(falling, kModelTrackPosition, LerpVec3, EaseSquareRiseHalf, {land.x, land.y, land.z});
    // The crystal spends the first half of its life falling, so the dressing waits that long: 0.8
    // s for the centre one, 0.6 s for the last.
    const double landing = life / 2;
    for (int pair = 0; pair < 2; ++pair) wind_pair(land, 9 * s6, 0xC8FFFFFF, landing);
    ice_glows(land, w, h, life, landing);
    crystal_sparkle(up_the_crystal(land, h), s6, landing);
  }
  // One set of sounds serves all five crystals, timed just ahead of the earliest landing at 0.6 s
  // and the earliest end at 1.2 s.
  ice_sound("ef376", 0.55);
  ice_sound("ef051", 0.55);
  ice_sound("ef095", 1.1);
  ice_sound("ef376", 1.1);
  if (big) ice_sound("ef806", 1.1);
}

void SpawnIceBall(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  // Two crystals of slightly different size and rotation share one centre.
  for (int pass = 0; pass < 2; ++pass) {
    // The zero width and height are placeholders, replaced below before the crystal is spawned.
    IceCrystalRecipe recipe = ice_crystal(position, 1.0, 0, 0, finish_of(2 * s));
    recipe.has_start_scale = true;
    recipe.rotation = 2 * kIcePi * SpawnFraction();
    recipe.segments = 5;
    recipe.rings = 5;
    recipe.foot_alpha = 255;
    recipe.rect_end[0] = recipe.rect_end[1] = 3;
    recipe.scroll = false;
    recipe.width = (0.9f + 0.2f * SpawnFraction()) * s;
    recipe.height = (0.9f + 0.2f * SpawnFraction()) * s;
    SpawnIceCrystal(recipe);
    for (std::uint32_t color : {0xA0643296u, 0xA03232C8u}) {
      const float ra = SpawnFraction();
      const float rb = SpawnFraction();
      const D3DXVECTOR3 q = DirectionFromAngles(2 * kIcePi * ra, 2 * kIcePi * rb);
      SpawnIceGlow(position + q * std::sqrt(SpawnFraction()) * s, 0.5f * s, color, 1.3, 0.1);
    }
    for (int j = 0; j < 2; ++j) {
      const float ra = SpawnFraction();
      const float rb = SpawnFraction();
      const D3DXVECTOR3 q = DirectionFromAngles(2 * kIcePi * ra, 2 * kIcePi * rb);
      const D3DXVECTOR3 at = position + q * std::sqrt(SpawnFraction()) * 1.5f * s;
      SpawnCrossSparkle(at, 0xFF6464C8, 1.3, (0.5f + 0.5f * SpawnFraction()) * s, kIcePi / 4, 0.1);
    }
  }
  ice_sound("ef051", 0.1);
  // Plays as the two crystals reach the end of their 1.0 s life.
  ice_sound("ef095", 1.0);
}
