/*
 * Plays the throwing bombs as a chain of effects that register themselves and create the next
 * stage from their updates. A bomb's constructor lays the closing rings; its update adds the
 * flash, then creates all the flames in one step and ends. Lime flames each launch a meteor when
 * they run out, while sheena flames only give off puffs beside ice shards that were created with
 * them but wait on negative clocks. Stages pass on values at construction and keep no link to each
 * other; the one pointer held is the meteor's to its beam.
 */
#include "effect/status/lime_bomb.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/arrow_flight.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/explosion.h"
#include "effect/kit/lightning.h"
#include "effect/kit/status_particles.h"
#include "effect/status/ice_crystals.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kBombPi = static_cast<float>(kEffectPi);

// Read anew at each construction, so a flame or meteor takes the group in force when its parent's
// update creates it, not the parent's own mask.
std::uint32_t bomb_update_mask() { return EffectSpawnGroup2 ? 2u : 1u; }

void bomb_sound(const char* name) { PlaySoundEffect(name, 100, 0); }

// One flat ring of the bombs, turning a little over its life.
CPrimitive* bomb_ring(const D3DXVECTOR3& at, float size, std::uint32_t color, double life) {
  auto* ring = static_cast<CPrimitive*>(AddTexturedBillboard(
      "s_ring0", new CPrimitive(BillboardDesc(0, at, size, size, color, nullptr), 5, 0, D3DXVECTOR3(0, 1, 0), 0, life)));
  // 0.07 pi is about 12.6 degrees. A refused ring comes back null, which callers test.
  if (ring) LerpRotationTo(ring, 0.07f * kBombPi, EaseLinear);
  return ring;
}

// Rounds to the nearest byte, 0.6 giving 153. Only the top end is capped, so the value must not be
// negative.
std::uint8_t alpha_byte(float v) { return v >= 1 ? 255 : static_cast<std::uint8_t>(std::floor(v * 255 + 0.5f)); }

// The flash ring at a fifth of the fuse.
void flash_ring(const D3DXVECTOR3& centre, float s, std::uint32_t color) {
  if (CPrimitive* ring = bomb_ring(centre + D3DXVECTOR3(0, 0.1f, 0), s, color, 0.7)) {
    LerpSizeTo(ring, 1.8f * s, 1.8f * s, EaseSqrt);
    FadeAlpha(ring, 0, 0.5f);
  }
}

}  // namespace

void SpawnMeteorSpark(const D3DXVECTOR3& position, float size, double time_scale) {
  const double d = (0.4 + 0.2 * SpawnFraction()) * time_scale;
  const float w = (0.02f + 0.04f * SpawnFraction()) * size;
  const float l = (0.8f + 0.8f * SpawnFraction()) * size;
  const float c = (0.7f + 0.2f * SpawnFraction()) * size;
  const float theta = 2 * kBombPi * SpawnFraction();
  const D3DXVECTOR3 start = position + D3DXVECTOR3(c * std::cos(theta), 0, c * std::sin(theta));
  // The cast has to come before the shift: a byte would be promoted to signed int, and an alpha of
  // 128 or more shifted by 24 does not fit there.
  const std::uint32_t color = static_cast<std::uint32_t>(alpha_byte(0.6f + 0.4f * SpawnFraction())) << 24 | 0xFF5032;
  const D3DXVECTOR3 end =
      position + D3DXVECTOR3(1.25f * c * std::cos(theta), (2.0f + SpawnFraction()) * size, 1.25f * c * std::sin(theta));
  D3DXVECTOR3 axis = end - start;
  D3DXVec3Normalize(&axis, &axis);
  auto* spark = static_cast<CPrimitive*>(
      AddTexturedBillboard("effect06", new CPrimitive(BillboardDesc(0, start, w, l, color, nullptr), 5, 1, axis, 0, d)));
  if (!spark) return;
  spark->m_faceCamera = 1;
  LerpPositionTo(spark, end, EaseLinear);
  FadeAlpha(spark, 0.2f, 0.8f);
}

void SpawnGlowScatter(const char* texture, const D3DXVECTOR3& centre, float size, float spread, float speed,
                      std::uint32_t color, int layer, int count, bool depth_test, double delay) {
  for (int i = 0; i < count; ++i) {
    const float z = (0.5f + 0.5f * SpawnFraction()) * size;
    const double life = 0.6 + 0.4 * SpawnFraction();
    CBillboard* b = AddTexturedBillboard(
        texture, new CBillboard(life, BillboardDesc(2 * kBombPi * SpawnFraction(), centre, z, z, color, nullptr), layer));
    if (!b) continue;
    const D3DXVECTOR3 d = RandomDirection();
    const float k = (0.5f + 0.5f * SpawnFraction()) * speed;
    // The absolute value folds downward directions up, so no piece starts out falling, and spread
    // adds lift on top. With spread 3 and speed 12, a piece thrown straight up at full k starts at
    // 12 + 3 = 15 against a pull of -24.
    ThrowBallistic(b, D3DXVECTOR3(d.x * k, std::fabs(d.y) * k + spread, d.z * k), D3DXVECTOR3(0, -2 * speed, 0),
                   EaseLinear);
    FadeAlpha(b, 0, 0.7f);
    b->m_depthTest = depth_test ? 1 : 0;
    b->m_time = -delay;
  }
}

namespace efEffect {

CLimeBombMeteo::CLimeBombMeteo(const D3DXVECTOR3& position, float height, bool apex_start, bool sound,
                               double fall_time, float size)
    : CEffect(kEffectLogicLayer, bomb_update_mask(), 1, 0.0, 0),
      m_fallTime(fall_time),
      m_position(position),
      m_size(size),
      m_height(height),
      m_apexStart(apex_start),
      m_sound(sound) {
  RegisterEffect(this, 1);
  m_beam = new CEffectBeam(0xFFB47832, true, m_trailLife, size, 1.0f);
  SetBeamTexture(m_beam, "beam_00");
  m_beam->m_texLeft = 0.5f;
  m_beam->m_texRight = 0.75f;
  // An apex start lays its first point at the full height, where the update later takes up the
  // path; otherwise the trail begins on the ground.
  m_beam->AddPoint(apex_start ? position + D3DXVECTOR3(0, height, 0) : position);
  auto* glow = new CBillboard(fall_time + m_trailLife, BillboardDesc(0, position, 2 * size, 2 * size, 0xDCFF3C28, nullptr), 5);
  D3DTexture* texture = nullptr;
  if (GetEffectTexture(&texture, "ball_03")) glow->SetTexture(texture);
  // The fade begins at the landing and takes up the trail time: a fall of 1 s and a trail of 0.6 s
  // give 1 / 1.6 = 0.625 of the glow's life.
  FadeAlpha(glow, 0, static_cast<float>(fall_time / (fall_time + m_trailLife)));
  m_beam->AttachBillboard(glow);
  m_beam->m_depthTest = 0;
  if (sound) bomb_sound("ef933");
}

bool CLimeBombMeteo::Update(double dt) {
  const double t = m_time;
  const double fall = m_fallTime;
  const float z = m_size;
  // Landing is handled once, in the step that passes the fall time. An apex start ends in the
  // explosion, the other kind in a smaller burst with stones.
  if (Crossed(t, dt, fall)) {
    const D3DXVECTOR3 ground = m_position + D3DXVECTOR3(0, 0.1f, 0);
    SpawnTexturedPrimitive("circle_11", ground, 0.7, 10 * z, 0xC8C85032, 5);
    if (m_apexStart) {
      for (int i = 0; i < 2; ++i) {
        auto* flash = static_cast<CPrimitive*>(AddTexturedBillboard(
            "ball_03", new CPrimitive(BillboardDesc(0, ground, 1.4f * z, 1.4f * z, 0xFFC86432, nullptr), 5, 0,
                                      D3DXVECTOR3(0, 1, 0), 0, 1.1 * m_trailLife)));
        if (flash) FadeAlpha(flash, 0.1f, 0.8f);
      }
      new CExplosion(ground, m_sound, 1.0f, 1, 5 * z);
    } else {
      new CExplode(ground, 3 * z, false, 0x8CC85032, 1, false, 0.5, 3 * z, 0);
      SpawnGlowScatter("stone_01", ground, z, 3 * z, 12 * z, 0xFFFFDCC8, 2, 2, true, 0);
      if (m_sound) {
        bomb_sound("ef060");
        bomb_sound("ef061");
      }
    }
  }
  // The beam belongs to the effect table and can go before the meteor does, so its registration is
  // checked before each use. Once it is gone the pointer is cleared and not looked up again.
  if (m_beam && IsEffectRegistered(m_beam)) {
    // A fall time of zero counts as landed and avoids the division; the cap holds the head at its
    // landing point while the trail runs out.
    const double f = fall > 0 ? std::min(1.0, t / fall) : 1.0;
    // An apex start sits out the rising half, leaving the beam with its single first point, and
    // joins the path halfway.
    if (m_apexStart && f < 0.5) return true;
    const D3DXVECTOR3 head(m_position.x, m_position.y + m_height * static_cast<float>(EaseAbsSinHalf(f)),
                           m_position.z);
    const std::uint64_t points = EmissionCount(t, dt, 1.0 / 60);
    // The number of points follows elapsed time, not frames: a step of 0.05 s adds about three,
    // all at the same head position.
    for (std::uint64_t i = 0; i < points; ++i) m_beam->AddPoint(head);
    // Sparks fly only on the way down, about one every 0.01 s.
    if (t >= 0.5 * fall && t < fall) {
      const std::uint64_t sparks = EmissionCount(t, dt, 0.01);
      for (std::uint64_t i = 0; i < sparks; ++i) SpawnMeteorSpark(head, 1.8f * z, 0.5);
    }
  } else {
    m_beam = nullptr;
  }
  return t < fall + m_trailLife;
}

CLimeBomb::CLimeBomb(const D3DXVECTOR3& centre, float scale, double fuse)
    : CEffect(kEffectLogicLayer, bomb_update_mask(), 1, 0.0, 0), m_fuse(fuse), m_centre(centre), m_scale(scale) {
  RegisterEffect(this, 1);
  const float s = scale;
  if (CPrimitive* ring = bomb_ring(centre + D3DXVECTOR3(0, 0.1f, 0), 6 * s, 0xB4286408, fuse)) {
    // The ring shrinks from six times the scale to the scale itself over the whole fuse, so it
    // outlasts this effect, which ends at three tenths.
    LerpSizeTo(ring, s, s, EaseQuickSqrt);
    LerpColorTo(ring, 0xFFC86432, EaseDelayedRamp);
    FadeAlpha(ring, 0.2f, 0.9f);
  }
}

bool CLimeBomb::Update(double dt) {
  const double t = m_time, d = m_fuse;
  const float s = m_scale;
  if (Crossed(t, dt, 0.2 * d)) flash_ring(m_centre, s, 0x50286408);
  // The flash is tested first, so one long step that passes both marks still plays both.
  if (!Crossed(t, dt, 0.3 * d)) return true;
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * kBombPi / 8;
    const float c = std::cos(a), n = std::sin(a);
    // Flames stand every 22.5 degrees on circles of radius s and s / 2, and only the outer ones
    // carry sound. They start at 0.3 of the fuse and last 0.3 to 0.7 of it: with a fuse of 2 s
    // they start at 0.6 and end between 1.2 and 2.0. The centre flame lasts until 2.2.
    new CLimeBombFire(m_centre + D3DXVECTOR3(c * s, 0, n * s), 0.1f * s, false, true, (0.3 + 0.4 * RandomUnit()) * d);
    new CLimeBombFire(m_centre + D3DXVECTOR3(c * s / 2, 0, n * s / 2), 0.1f * s, false, false,
                      (0.3 + 0.4 * RandomUnit()) * d);
  }
  new CLimeBombFire(m_centre, 0.3f * s, true, true, 0.8 * d);
  for (const char* name : {"ef063", "ef064", "ef077"}) bomb_sound(name);
  return false;
}

CSheenaBomb::CSheenaBomb(const D3DXVECTOR3& centre, float scale, double fuse)
    : CEffect(kEffectLogicLayer, bomb_update_mask(), 1, 0.0, 0), m_fuse(fuse), m_centre(centre), m_scale(scale) {
  RegisterEffect(this, 1);
  const float s = scale;
  const D3DXVECTOR3 middle = centre + D3DXVECTOR3(0, 0.1f, 0);
  // Three rings start 120 degrees apart at six scales' distance and slide together, meeting in the
  // middle as the fuse runs out.
  for (float theta : {kBombPi / 3, -kBombPi / 3, kBombPi}) {
    const D3DXVECTOR3 at = middle + D3DXVECTOR3(6 * s * std::cos(theta), 0, 6 * s * std::sin(theta));
    if (CPrimitive* ring = bomb_ring(at, s, 0x8C141450, fuse)) {
      LerpPositionTo(ring, middle, EaseQuickSqrt);
      LerpColorTo(ring, 0xFF5032C8, EaseDelayedRamp);
      FadeAlpha(ring, 0.2f, 0.9f);
    }
  }
}

bool CSheenaBomb::Update(double dt) {
  const double t = m_time, d = m_fuse;
  const float s = m_scale;
  if (Crossed(t, dt, 0.2 * d)) flash_ring(m_centre, s, 0x64141450);
  if (!Crossed(t, dt, 0.3 * d)) return true;
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * kBombPi / 8;
    const float c = std::cos(a), n = std::sin(a);
    const std::uint32_t color = i % 2 == 0 ? 0xC85032C8 : 0xC83232C8;
    new CSheenaBombFire(m_centre + D3DXVECTOR3(c * s, 0, n * s), 0.1f * s, (0.3 + 0.4 * RandomUnit()) * d, color);
    new CSheenaBombFire(m_centre + D3DXVECTOR3(c * s / 2, 0, n * s / 2), 0.1f * s, (0.3 + 0.4 * RandomUnit()) * d,
                        color);
  }
  static constexpr struct {
    double start;
    float angle;  // NaN: straight up at the centre
    float size;
  } kShards[7] = {{0.30, kBombPi / 3, 0.4f},  {0.36, kBombPi, 0.4f},     {0.42, -kBombPi / 3, 0.4f},
                  {0.48, 2 * kBombPi / 3, 0.4f}, {0.54, 0, 0.4f},         {0.62, -2 * kBombPi / 3, 0.4f},
                  {0.82, __builtin_nanf(""), 0.6f}};
  for (int i = 0; i < 7; ++i) {
    const auto& shard = kShards[i];
    // The NaN test must come before the cosine and sine, which would carry NaN into the position
    // and direction.
    const D3DXVECTOR3 h = std::isnan(shard.angle) ? D3DXVECTOR3(0, 0, 0)
                                                  : D3DXVECTOR3(std::cos(shard.angle), 0, std::sin(shard.angle));
    // The base is shifted against h and the axis tilts the same way, so a shard leans outward by
    // about 26.6 degrees (1 across for 2 up). A zero h gives an upright shard.
    D3DXVECTOR3 direction(-h.x, 2, -h.z);
    D3DXVec3Normalize(&direction, &direction);
    // Wait and duration add up to one fuse, so all seven shards end together. With a fuse of 2 s
    // the first waits 0.6 and lasts 1.4, the seventh waits 1.64 and lasts 0.36; that one plays the
    // closing sounds for the group.
    auto* ice = new CCrushIce(m_centre - 0.5f * s * h, direction, shard.size * s, i == 6, d * (1 - shard.start));
    ice->m_time = -d * shard.start;
  }
  for (const char* name : {"ef063", "ef064", "ef077"}) bomb_sound(name);
  return false;
}

CLimeBombFire::CLimeBombFire(const D3DXVECTOR3& position, float scale, bool quiet, bool sound, double duration)
    : CEffect(kEffectLogicLayer, bomb_update_mask(), 1, 0.0, 0),
      m_duration(duration),
      m_position(position),
      m_scale(scale),
      m_quiet(quiet),
      m_sound(sound) {
  RegisterEffect(this, 1);
}

bool CLimeBombFire::Update(double dt) {
  const double t = m_time, p = t - dt, d = m_duration;
  const float s = m_scale;
  // Testing the time before the step lets the step that passes the end still emit its puffs.
  if (!m_quiet && p < d) {
    const std::uint64_t n = EmissionCount(t, dt, 0.05);
    for (std::uint64_t i = 0; i < n; ++i) SpawnArcGlowPuff(m_position, 0xC8C85032, s, 0.7, 0);
  }
  if (Crossed(t, dt, d - 0.5)) {
    auto* glow = static_cast<CPrimitive*>(AddTexturedBillboard(
        "ball_03", new CPrimitive(BillboardDesc(0, m_position + D3DXVECTOR3(0, 0.1f, 0), 1.4f * s, 1.4f * s, 0xFFC86432,
                                                nullptr),
                                  5, 0, D3DXVECTOR3(0, 1, 0), 0, 1.0)));
    // The glow lives 1 s, starts half a second before the flame ends and is brightest at its
    // middle. For a duration of 1.2 s it starts at 0.7, peaks at 1.2 as the meteor launches, and
    // is gone at 1.7.
    if (glow) FadeAlpha(glow, 0.5f, 0.5f);
  }
  if (t < d) return true;
  SpawnGlowScatter("ball_05", m_position, 0.3f * s, s, 15 * s, 0xC8C85032, 5, 4, true, 0);
  // The quiet flag doubles as the apex start, so the bomb's centre flame, which gives no puffs,
  // gets the meteor that only falls and explodes. Its flame scale of 0.3 s makes a meteor of 0.21
  // s, against 0.07 s on the circles.
  new CLimeBombMeteo(m_position, 30, m_quiet, m_sound, 1.0, 0.7f * s);
  return false;
}

CSheenaBombFire::CSheenaBombFire(const D3DXVECTOR3& position, float scale, double duration, std::uint32_t color)
    : CEffect(kEffectLogicLayer, bomb_update_mask(), 1, 0.0, 0),
      m_duration(duration),
      m_position(position),
      m_scale(scale),
      m_color(color) {
  RegisterEffect(this, 1);
}

bool CSheenaBombFire::Update(double dt) {
  const double t = m_time;
  // Puffs fall due every 0.05 s, including those in the step that passes the end; nothing follows
  // when this flame runs out.
  if (t - dt < m_duration) {
    const std::uint64_t n = EmissionCount(t, dt, 0.05);
    for (std::uint64_t i = 0; i < n; ++i) SpawnArcGlowPuff(m_position, m_color, m_scale, 0.7, 0);
  }
  return t < m_duration;
}

}  // namespace efEffect
