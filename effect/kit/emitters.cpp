/*
 * Emits the smoke, flame, streak and bubble pieces of battle effects over time and starts fixed
 * combinations of them. Each effect's constructor stores its settings and registers the object, so
 * callers create it with new and mostly drop the pointer. Its Update turns the last step into an
 * emission count, spawns that many pieces, gives each accepted one its tracks, and returns false
 * to end. The free functions also shift m_time after creation: a positive value starts an effect
 * part-way, a negative one starts it late. The random draws come from a shared engine, so their
 * order is part of the result.
 */
#include "effect/kit/emitters.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/status_particles.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kEmitterTwoPi = static_cast<float>(2 * kEffectPi);
constexpr int kEmitterLayer = kEffectLogicLayer;

// Each constructor reads the flag once, so an effect keeps the group that was active when it was
// created.
std::uint32_t emitter_update_mask() { return EffectSpawnGroup2 ? 2u : 1u; }

// A smoke column as the explosion and the status spawns make it: no drift,
// emitting every 0.012 s, already 0.2 s into its life.
void spawn_status_smoke(const D3DXVECTOR3& at, float size, std::uint32_t color, float size_factor) {
  auto* smoke = new efEffect::CSmoke(at, size, color, nullptr, 0.012, size_factor, 0);
  // EmissionCount looks at the last step alone, so the roughly 16 emissions of the skipped 0.2 s
  // are not made up in a burst. The column starts already a third of the way out.
  smoke->m_time = 0.2;
}

}  // namespace

namespace efEffect {

CConcentrate::CConcentrate(const D3DXVECTOR3& centre, std::uint32_t color, int billboard_layer, double duration,
                           double interval, float length, float width)
    : CEffect(kEmitterLayer, 1, 1, 0.0, 0),
      m_duration(duration),
      m_interval(interval),
      m_centre(centre),
      m_length(length),
      m_width(width),
      m_color(color),
      m_billboardLayer(billboard_layer) {
  m_updateMask = emitter_update_mask();
  HoldEffectTexture(m_resources, "ball_03");
  HoldEffectTexture(m_resources, "ball_05");
  // Registered last, once every setting and the picture references are in place.
  RegisterEffect(this, 1);
}

// Throws streaks around the centre at random angles. Each starts with no height and a random part
// of its final width, then stretches to 0.5 to 1 times the set length.
bool CConcentrate::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, m_interval);
  for (std::uint64_t i = 0; i < n; ++i) {
    // Each draw has its own statement because C++ leaves the evaluation order of function
    // arguments open; merging draws into one call could change the pieces a seed gives.
    const float rd = SpawnFraction();
    const double duration = 0.5 + 0.4 * rd;
    const float ra = SpawnFraction();
    const float a = kEmitterTwoPi * ra;
    const std::uint32_t x = ostrel::Xorshift::xor128_next();
    // Scales the colour's own alpha by 200 to 254 parts of 255, in whole numbers: an alpha of 240
    // gives 188 to 239.
    const std::uint32_t alpha = (m_color >> 24) * (200 + x % 55) / 255;
    const float rk = SpawnFraction();
    const float k = 1.1f + 0.7f * rk;
    const float rl = SpawnFraction();
    const float l = (0.5f + 0.5f * rl) * m_width;
    const float rw = SpawnFraction();
    BillboardDesc desc(a, m_centre, rw * l, 0, WithAlpha(m_color, alpha), nullptr);
    // An offset of size 1 puts an edge of the quad on its position, as in SpawnTurningStreak, so
    // 1.1 to 1.8 leaves a gap around the centre.
    desc.offset[1] = k;
    const char* texture = (ostrel::Xorshift::xor128_next() & 1) ? "ball_05" : "ball_03";
    CBillboard* b = AddTexturedBillboard(texture, new CBillboard(duration, desc, m_billboardLayer));
    // A refused piece also skips its height draw, so the random values of the pieces after it
    // shift.
    if (!b) continue;
    const float rh = SpawnFraction();
    LerpSizeTo(b, l, (0.5f + 0.5f * rh) * m_length, EaseSqrt);
    FadeAlpha(b, 0.0f, 0.6f);
    b->m_depthTest = 0;
  }
  return m_time < m_duration;
}

CSmoke::CSmoke(const D3DXVECTOR3& centre, float size, std::uint32_t color, const D3DXVECTOR3* velocity,
               double interval, float size_factor, float start_radius)
    : CEffect(kEmitterLayer, 1, 1, 0.0, 0),
      m_centre(centre),
      m_sizeFactor(size_factor),
      m_interval(interval),
      m_startRadius(start_radius),
      m_size(size),
      m_color(color),
      m_baseAlpha(static_cast<std::int32_t>(color >> 24)),
      m_hasVelocity(velocity ? 1 : 0) {
  // The vector is copied, so the caller's pointer need not outlive the constructor; null leaves
  // the flag at 0 and Update adds no drift.
  if (velocity) m_velocity = *velocity;
  m_updateMask = emitter_update_mask();
  HoldEffectTexture(m_resources, "smoke");
  RegisterEffect(this, 1);
}

// Sends puffs outward from a ring in the ground plane that widens from the start radius to the
// full size over 0.6 s. Later puffs start slower, are braked harder and are lifted more.
bool CSmoke::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, m_interval);
  // With a positive interval, a count above 0 means the clock is past 0, so the powers below never
  // get a negative base.
  if (n > 0) {
    // The share of the 0.6 s gone by, capped at 1 for a step that overshoots. At 0.3 s it is 0.5:
    // the ring is halfway out, the outward speed about 0.91 of the size, the brake 0.09 and the
    // lift 0.016. At 1 these are 0.3, 0.25 and 0.25.
    const double h = std::min(0.6, m_time) / 0.6;
    const float q = static_cast<float>((m_size - m_startRadius) * h + m_startRadius);
    const float s = static_cast<float>((0.7 * std::sqrt(std::max(0.0, 1 - h * h)) + 0.3) * m_size);
    const float brake = static_cast<float>(0.25 * m_size * std::pow(h, 1.5));
    const float lift = static_cast<float>(0.25 * m_size * std::pow(h, 4.0));
    for (std::uint64_t i = 0; i < n; ++i) {
      const float ra = SpawnFraction();
      const float a = kEmitterTwoPi * ra;
      const float rz = SpawnFraction();
      float z = (1.2f * m_size + 0.25f * q) * (0.6f + 0.4f * rz) * m_sizeFactor;
      const float rz2 = SpawnFraction();
      // The second draw brings the puff down to 0.2 to 0.3 of the first result. With size, ring
      // radius and factor all 1, the half size ends between about 0.17 and 0.44.
      z = (0.2f + 0.1f * rz2) * z;
      const float ralpha = SpawnFraction();
      // The cap matters because WithAlpha keeps just the low byte: a base of 240 times 1.2 is 288,
      // which would come out as 32, almost clear.
      const auto alpha = static_cast<std::uint32_t>(std::min(255.0f, m_baseAlpha * (0.8f + 0.4f * ralpha)));
      const float rd = SpawnFraction();
      const double duration = 0.7 + 0.2 * rd;
      const float c = std::cos(a), sn = std::sin(a);
      const D3DXVECTOR3 at = m_centre + D3DXVECTOR3(c * q, 0, sn * q);
      const std::uint32_t color = WithAlpha(m_color, alpha);
      CBillboard* b = AddTexturedBillboard("smoke", new CBillboard(duration, BillboardDesc(0, at, z, z, color, nullptr), 2));
      if (!b) continue;
      D3DXVECTOR3 v(c * s, 0, sn * s);
      if (m_hasVelocity) v += m_velocity;
      // The horizontal acceleration points back at the centre, against the outward velocity, while
      // the vertical part lifts the puff.
      ThrowBallistic(b, v, D3DXVECTOR3(-c * brake, lift, -sn * brake), EaseLinear);
      LerpSizeTo(b, 2 * z, 2 * z, EaseLinear);
      FadeAlpha(b, 0.15f, 0.7f);
      const float rm = SpawnFraction();
      // Darkens the puff to 0.5 to 0.8 of its red, green and blue over its life. The alpha target
      // stays at the puff's own alpha, leaving the fading to the alpha track.
      const float m = (0.5f + 0.3f * rm) / 255.0f;
      const float target[4] = {((color >> 16) & 0xFF) * m, ((color >> 8) & 0xFF) * m, (color & 0xFF) * m,
                               (color >> 24) / 255.0f};
      LerpColorTo(b, target, EaseSquare);
      b->m_depthTest = 0;
    }
  }
  return m_time < 0.6;
}

CSmokeBall::CSmokeBall(const D3DXVECTOR3& centre, std::uint32_t color_a, std::uint32_t color_b, double speed)
    : CEffect(kEmitterLayer, 1, 1, 0.0, 0), m_centre(centre), m_colorA(color_a), m_colorB(color_b), m_speed(speed) {
  m_updateMask = emitter_update_mask();
  RegisterEffect(this, 1);
}

// Fills a shell 1 to 4 units around the centre with groups of puffs that drift back inward and
// rise, alternating between the two colours.
bool CSmokeBall::Update(double dt) {
  // Both this interval and the end time below divide by the speed, so about 50 groups come out at
  // any speed. The speed must be above 0.
  const std::uint64_t n = EmissionCount(m_time, dt, 0.02 / m_speed);
  for (std::uint64_t i = 0; i < n; ++i) {
    const D3DXVECTOR3 d = RandomDirection();
    const float rv = SpawnFraction();
    const float v = 4.0f - 3.0f * rv;
    const float rc = SpawnFraction();
    const float c = 1.5f + 1.5f * rc;
    const std::uint32_t x = ostrel::Xorshift::xor128_next();
    // The alpha byte of both colours is replaced by a random 70 to 139; just their red, green and
    // blue count.
    const std::uint32_t color = WithAlpha(m_toggle ? m_colorA : m_colorB, 70 + x % 70);
    const float ry = SpawnFraction();
    // The inward speed is half the starting distance, so groups farther out close in faster. The
    // vertical speed is 3 to 5 upward, whatever the direction drawn.
    const D3DXVECTOR3 velocity(-0.5f * v * d.x, 3.0f + 2.0f * ry, -0.5f * v * d.z);
    SpawnSmokeBallPuffs(m_centre + v * d, color, c, &velocity, 0, m_speed);
    m_toggle = m_toggle ? 0 : 1;
  }
  return m_time < 1.0 / m_speed;
}

CExplode::CExplode(const D3DXVECTOR3& centre, float end_radius, bool sphere, std::uint32_t color,
                   std::uint32_t flame_masks, bool flame_depth_test, double duration, float flame_size,
                   float start_radius)
    : CEffect(kEmitterLayer, 1, 1, 0.0, 0),
      m_duration(duration),
      m_centre(centre),
      m_flameSize(flame_size),
      m_startRadius(start_radius),
      m_endRadius(end_radius),
      m_sphere(sphere ? 1 : 0),
      m_color(color),
      m_flameMasks(flame_masks),
      m_interval(sphere ? 0.05 : 0.1),
      m_flameDepthTest(flame_depth_test ? 1 : 0) {
  m_updateMask = emitter_update_mask();
  HoldEffectTexture(m_resources, "explo_00");
  RegisterEffect(this, 1);
}

bool CExplode::Update(double dt) {
  // Ends at once, before the division by the duration further down.
  if (m_duration == 0) return false;
  const std::uint64_t n = EmissionCount(m_time, dt, m_interval);
  // An end radius equal to kScatter is a mode switch, not a length: flames then fall at random
  // places within the start radius instead of on a growing front.
  if (m_endRadius == kScatter) {
    for (std::uint64_t i = 0; i < 4 * n; ++i) {
      const float rs = SpawnFraction();
      // The square root spreads flames evenly over the disc: a draw of 0.25 gives half the radius,
      // the circle that holds a quarter of the area.
      const float reach = std::sqrt(rs) * m_startRadius;
      if (m_sphere) {
        const D3DXVECTOR3 d = RandomDirection();
        SpawnExplodeFlame(*this, m_centre + reach * d);
      } else {
        const float ra = SpawnFraction();
        const float a = kEmitterTwoPi * ra;
        SpawnExplodeFlame(*this, m_centre + reach * D3DXVECTOR3(std::cos(a), 0, std::sin(a)));
      }
    }
  } else {
    for (std::uint64_t k = 0; k < n; ++k) {
      // Gives each emission the radius of its own moment instead of the end of the frame, so a
      // long step leaves no gaps. With radii 0 to 10 over 1 s, an interval of 0.1 and a step from
      // 0.2 to 0.4, the two groups sit at 2 and 3.
      const float rk = static_cast<float>((m_endRadius - m_startRadius) *
                                              ((m_time - dt + static_cast<double>(k) * m_interval) / m_duration) +
                                          m_startRadius);
      for (int f = 0; f < 4; ++f) {
        if (m_sphere) {
          // The sphere draws its scale before the direction, the ring its angle before the scale;
          // swapping either changes what a seed gives. The scale spreads flames 20 percent to both
          // sides of the front.
          const float rs = SpawnFraction();
          const float s = 1.2f - 0.4f * rs;
          const D3DXVECTOR3 d = RandomDirection();
          SpawnExplodeFlame(*this, m_centre + rk * s * d);
        } else {
          const float ra = SpawnFraction();
          const float a = kEmitterTwoPi * ra;
          const float rs = SpawnFraction();
          const float s = 1.2f - 0.4f * rs;
          SpawnExplodeFlame(*this, m_centre + rk * s * D3DXVECTOR3(std::cos(a), 0, std::sin(a)));
        }
      }
    }
  }
  // Outlives its duration until one flame has been attempted. A ring of duration 0.05 with its
  // interval of 0.1 would otherwise end before its first emission.
  return m_flameCount == 0 || m_time < m_duration;
}

CBatStatus::CBatStatus(const D3DXVECTOR3& centre, std::uint32_t puff_color, std::uint32_t bubble_color,
                       int bubble_layer)
    : CEffect(kEmitterLayer, 1, 1, 0.0, 0),
      m_centre(centre),
      m_puffColor(puff_color),
      m_bubbleColor(bubble_color),
      m_bubbleLayer(bubble_layer) {
  m_updateMask = emitter_update_mask();
  HoldEffectTexture(m_resources, "smoke_00");
  RegisterEffect(this, 1);
  PlaySoundEffect("ef072", 100, 0);
  PlaySoundEffect("ef098", 100, 0);
}

// Each emission pairs a group of sinking puffs, started 5 units up, with one rising bubble.
bool CBatStatus::Update(double dt) {
  // Emission stops at 0.7 s, but the effect itself stays until 1.2 s.
  const std::uint64_t n = m_time < 0.7 ? EmissionCount(m_time, dt, 0.04) : 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const D3DXVECTOR3 d = RandomDirection();
    const float rv = SpawnFraction();
    const float v = 3.0f - 2.0f * rv;
    const float rc = SpawnFraction();
    const float rfall = SpawnFraction();
    // Falls at 3 to 5 where CSmokeBall rises at that speed; the inward drift is the same.
    const D3DXVECTOR3 velocity(-0.5f * v * d.x, -(3.0f + 2.0f * rfall), -0.5f * v * d.z);
    SpawnSmokeBallPuffs(m_centre + v * d + D3DXVECTOR3(0, 5, 0), m_puffColor, 1.0f + rc, &velocity, 0, 1.0);
    const D3DXVECTOR3 d2 = RandomDirection();
    const float rv2 = SpawnFraction();
    const float v2 = 6.0f - 4.0f * rv2;
    const float rz = SpawnFraction();
    const float z = 0.3f + 0.2f * rz;
    const D3DXVECTOR3 p = m_centre + v2 * d2 + D3DXVECTOR3(0, 2.5f, 0);
    CBBSprite* bubble = SpawnBubbleSprite(p, z, m_bubbleColor, m_bubbleLayer);
    if (!bubble) continue;
    const float rr = SpawnFraction();
    // The bubble climbs 1.5 to 2.5 units from where it appeared.
    LerpPositionTo(bubble, p + D3DXVECTOR3(0, 1.5f + rr, 0), EaseLinear);
    FadeAlpha(bubble, 0.1f, 0.7f);
    bubble->m_depthTest = 0;
  }
  return m_time < 1.2;
}

CMagicSquare::CMagicSquare(const D3DXVECTOR3& position, std::uint32_t color, float spin_speed, float size,
                           double life)
    : CEffect(kEmitterLayer, 1, 1, 0.0, 0),
      m_life(life),
      m_position(position),
      m_size(size),
      m_color(color),
      m_spinSpeed(spin_speed) {
  m_updateMask = emitter_update_mask();
  RegisterEffect(this, 1);
}

void CMagicSquare::SetPosition(const D3DXVECTOR3* position) {
  // Null keeps the last position.
  if (position) m_position = *position;
}

// Just zero or not zero matters here: 0 asks the effect to end, any other value withdraws that
// request.
void CMagicSquare::SetAlpha(int alpha) { m_ending = alpha == 0 ? 1 : 0; }

bool CMagicSquare::Update(double dt) {
  // Ending needs both the request and the full life, so an early request waits until m_life;
  // without a request the square goes on.
  if (m_ending && m_time >= m_life) return false;
  const std::uint64_t n = EmissionCount(m_time, dt, 0.1);
  // Taken from the clock, so each new copy starts at the angle the turning has reached by then.
  const float rotation = static_cast<float>(m_time * m_spinSpeed);
  for (std::uint64_t i = 0; i < n; ++i) {
    const BillboardDesc desc(rotation, m_position + D3DXVECTOR3(0, 0.3f, 0), m_size, m_size, m_color, nullptr);
    // Each copy lives 0.5 s while a new one comes every 0.1 s, so about five overlap and their
    // fades blend into one lasting square. The facing (0, 1, 0) lays it flat.
    CBillboard* b =
        AddTexturedBillboard("s_ring0", new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, 0.5));
    if (!b) continue;
    LerpRotationTo(b, rotation + 0.2f * m_spinSpeed, EaseLinear);
    FadeAlpha(b, 0.1f, 0.7f);
  }
  return true;
}

CSkill::CSkill(const D3DXVECTOR3& position, std::uint32_t color, float size, float height, double speed)
    : CEffect(kEmitterLayer, 1, 1, 0.0, 0),
      m_position(position),
      m_size(size),
      m_height(height),
      m_color(color),
      m_speed(speed) {
  m_updateMask = emitter_update_mask();
  RegisterEffect(this, 1);
}

void CSkill::SetPosition(const D3DXVECTOR3* position) {
  if (position) m_position = *position;
}

// Takes the same request as CMagicSquare::SetAlpha, but Update acts on it at its next call, with
// no minimum life.
void CSkill::SetAlpha(int alpha) { m_ending = alpha == 0 ? 1 : 0; }

// Shoots thin upright streaks from a circle around the position and adds up to four widening
// rings. The fourth ring ends the effect, after about 0.4 s at speed 1.
bool CSkill::Update(double dt) {
  if (m_ending) return false;
  const float s = m_size;
  const std::uint64_t n = EmissionCount(m_time, dt, 0.02 / m_speed);
  for (std::uint64_t i = 0; i < n; ++i) {
    const double duration = (0.4 + 0.2 * RandomUnit()) * 0.3 / m_speed;
    const float rw = SpawnFraction();
    const float w = (0.02f + 0.04f * rw) * s;
    const float rh = SpawnFraction();
    const float h = (0.8f + 0.8f * rh) * s;
    const float rq = SpawnFraction();
    const float q = 0.7f + 0.2f * rq;
    const float ra = SpawnFraction();
    const float a = kEmitterTwoPi * ra;
    const float c = std::cos(a), sn = std::sin(a);
    const D3DXVECTOR3 p0 = m_position + D3DXVECTOR3(c * q * s, 0, sn * q * s);
    const float ry = SpawnFraction();
    // The end point lies 1.25 times as far out and 2 to 3 sizes higher, so the streaks lean
    // outward. That height also keeps the direction from having zero length, as long as the size
    // is not 0.
    const D3DXVECTOR3 p1 = m_position + D3DXVECTOR3(c * 1.25f * q * s, (4.0f + 2.0f * ry) * 0.5f * s, sn * 1.25f * q * s);
    D3DXVECTOR3 along = p1 - p0;
    D3DXVec3Normalize(&along, &along);
    const BillboardDesc desc(0, p0, w, h, WithAlpha(m_color, 120), nullptr);
    // The cast holds because the piece handed over was created as a CPrimitive.
    auto* p = static_cast<CPrimitive*>(AddTexturedBillboard("effect06", new CPrimitive(desc, 5, 1, along, 0, duration)));
    if (!p) continue;
    AlignStreak(p, along);
    LerpPositionTo(p, p1, EaseLinear);
    FadeAlpha(p, 0.2f, 0.8f);
    p->m_depthTest = 0;
  }
  const std::uint64_t rings = EmissionCount(m_time, dt, 0.1 / m_speed);
  // The ring count is tested for each ring, so one long step cannot make more than four.
  for (std::uint64_t i = 0; i < rings && m_ringCount < 4; ++i) {
    SpawnTexturedPrimitive("circle_18", m_position + D3DXVECTOR3(0, 0.3f, 0), 0.3 / m_speed, 1.6f * s,
                           WithAlpha(m_color, 0x78), 5);
    SpawnSkillRing();
    // Counts the ring even when its mesh could not be built, so a failure cannot keep the effect
    // alive.
    ++m_ringCount;
  }
  return m_ringCount < 4;
}

void CSkill::SpawnSkillRing() {
  const float s = m_size;
  const float r = SpawnFraction();
  const float rotation = kEmitterTwoPi * r;
  const std::uint32_t color = WithAlpha(m_color, 0x64);
  // The ring starts at 0.7 of the size and its set height; the scale track widens it to the full
  // size while flattening it to 0. The rectangle runs the texture from 0 to 3 in u, three repeats.
  const ModelDesc desc = MakeModelDesc(m_position + D3DXVECTOR3(0, 0.3f, 0), D3DXVECTOR3(0.7f * s, m_height, 0.7f * s),
                                       rotation, color, color, {0, 0, 3, 1});
  auto* ring = new CEffectModel(0.3 / m_speed, desc, 5);
  // A ring without a mesh is deleted here before it gets a texture or tracks.
  if (!ring->m_model.BuildCylinder(12, 1.5f, 1.0f)) {
    delete ring;
    return;
  }
  D3DTexture* texture = nullptr;
  GetEffectTexture(&texture, "effect09");
  ring->SetTexture(texture);
  SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseLinear, {s, 0, s});
  // Turns 9 degrees (pi / 20) over its life.
  SetModelTrack(ring, kModelTrackRotation, LerpFloat, EaseLinear, {rotation + 0.15707964f});
  SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseSquare, {0.2f}, {0.6f});
  // The upper ring stays clear: the alpha runs from 0 there to the faded
  // alpha at the lower ring.
  ring->m_base.color1 &= 0xFFFFFFu;
}

}  // namespace efEffect

efEffect::CSmoke* SpawnSmokeCloud(const D3DXVECTOR3& centre, float size, std::uint32_t color) {
  auto* smoke = new efEffect::CSmoke(centre, size, color, nullptr, 0.012, 1.0f, 0);
  // Like spawn_status_smoke, this leaves 0.4 s of emission before the column ends itself at 0.6 s.
  smoke->m_time = 0.2;
  return smoke;
}

// Sends three puffs outward from one point, evenly spread around a random heading, with the
// optional velocity added to each. The speed divides the lifetime alone, not the velocities, and
// must not be 0.
bool SpawnSmokeBallPuffs(const D3DXVECTOR3& centre, std::uint32_t color, float size, const D3DXVECTOR3* velocity,
                         double start_time, double speed) {
  const float rb = SpawnFraction();
  const float b0 = kEmitterTwoPi * rb;
  for (int i = 0; i < 3; ++i) {
    const float rz = SpawnFraction();
    const float z = (0.4f + 0.2f * rz) * size;
    const float ra = SpawnFraction();
    const float a = kEmitterTwoPi * ra;
    const double duration = (0.8 + 0.4 * RandomUnit()) / speed;
    CBillboard* b =
        AddTexturedBillboard("smoke_00", new CBillboard(duration, BillboardDesc(a, centre, z, z, color, nullptr), 2));
    if (!b) continue;
    // Steps of a third of a turn: a first heading of 10 degrees is followed by 130 and 250.
    const float bi = b0 + static_cast<float>(i) * 2.0943952f;
    const float re = SpawnFraction();
    const float e = 1.5f + re;
    D3DXVECTOR3 v(std::cos(bi) * e * size, 0, std::sin(bi) * e * size);
    if (velocity) v += *velocity;
    const float rg = SpawnFraction();
    ThrowBallistic(b, v, D3DXVECTOR3(0, 3.0f * rg * size, 0), EaseLinear);
    LerpSizeTo(b, 2.4f * z, 2.4f * z, EaseLinear);
    const float rt = SpawnFraction();
    // Ends up to 45 degrees to either side of its starting angle.
    LerpRotationTo(b, a + (1.5707964f * rt - 0.7853982f), EaseLinear);
    FadeAlpha(b, 0.2f, 0.7f);
    // Clears the current alpha alone, so the puff does not show at full strength before its alpha
    // track first runs.
    b->m_cur.color &= 0xFFFFFFu;
    b->m_depthTest = 0;
    // A negative start time holds the puff back by that long.
    b->m_time = start_time;
  }
  // Returned even when pieces were refused.
  return true;
}

void SpawnExplodeFlame(efEffect::CExplode& explode, const D3DXVECTOR3& position) {
  const std::uint32_t x = ostrel::Xorshift::xor128_next();
  // Takes 100 to 199 parts of 255 of the effect's own alpha, so flames overlap at uneven strength.
  const std::uint32_t alpha = (explode.m_color >> 24) * (100 + x % 100) / 255;
  const float ra = SpawnFraction();
  const float rd = SpawnFraction();
  const double duration = 0.6 + 0.3 * rd;
  const BillboardDesc desc(kEmitterTwoPi * ra, position, 0, 0, WithAlpha(explode.m_color, alpha), nullptr);
  CBillboard* b = AddTexturedBillboard("explo_00", new CBillboard(duration, desc, 5));
  // Counted before the null test: CExplode::Update waits for the first flame, and a refused one
  // must not keep it running.
  ++explode.m_flameCount;
  if (!b) return;
  const float rv = SpawnFraction();
  MoveWithVelocity(b, D3DXVECTOR3(0, 0.4f * explode.m_flameSize * rv, 0), EaseLinear);
  const float rs = SpawnFraction();
  // Grows from nothing to 0.7 to 1.4 times the flame size.
  const float size = (0.7f + 0.7f * rs) * explode.m_flameSize;
  LerpSizeTo(b, size, size, EaseSqrtSqrt);
  FadeAlpha(b, 0.0f, 0.6f);
  b->m_cur.color &= 0xFFFFFFu;
  // In the second spawn group the update mask is fixed to 2, while the draw mask keeps the
  // effect's own value in both cases.
  b->m_updateMask = EffectSpawnGroup2 ? 2u : explode.m_flameMasks;
  b->m_drawMask = explode.m_flameMasks;
  b->m_depthTest = explode.m_flameDepthTest;
}

// Combines two ring waves, two smoke columns, the flames and two sounds. The second wave follows
// the first by 0.07 s and is tested for null because its mesh may fail to build.
void SpawnExplosion(const D3DXVECTOR3& centre, std::uint32_t color, float size) {
  SpawnRingWave(centre, 0x506464C8, 2.4f * size, 0x64C85032, 1.0f, 0.6);
  if (CEffectModel* second = SpawnRingWave(centre, 0x506464C8, 2.4f * size, 0x64C85032, 1.0f, 0.6))
    second->m_time = -0.07;
  for (int i = 0; i < 2; ++i) spawn_status_smoke(centre + D3DXVECTOR3(0, 0.125f * size, 0), 1.2f * size, 0x78F0F0F0, 1.0f);
  // The size is the end radius and also sets duration and flame size within limits. Size 5 gives
  // 0.5 s and flames of 3.8, raised from 3.5; size 10 gives 0.8 s and flames of 6.5, cut from 7.
  new efEffect::CExplode(centre, size, false, color, 0xFFFFFFFF, false, std::min(0.8, 0.1 * size),
                         std::min(std::max(0.7f * size, 3.8f), 6.5f), 0);
  PlaySoundEffect("ef060", 100, 0);
  PlaySoundEffect("ef061", 100, 0);
}

void SpawnBubbleCloud(const D3DXVECTOR3& position, std::uint32_t color, float scale, int count) {
  for (int i = 0; i < count; ++i) {
    // A count of 0 or less never enters the loop, so this does not divide by 0.
    const float f = static_cast<float>(i) / static_cast<float>(count);
    const float u1 = SpawnFraction();
    const float theta = kEmitterTwoPi * u1;
    // The square root spreads the bubbles evenly over the disc, with later ones farther out. With
    // a count of 4, bubble 1 has f = 0.25 and sits at 2 of the 4 units, before scaling by a third
    // of `scale`.
    const float rho = 4.0f * std::sqrt(f);
    const float u2 = SpawnFraction();
    const D3DXVECTOR3 o = D3DXVECTOR3(rho * std::cos(theta), 2.5f * u2, rho * std::sin(theta)) * scale / 3.0f;
    const float u3 = SpawnFraction();
    const float g = (0.15f + 0.1f * u3) * scale / 3.0f;
    const D3DXVECTOR3 at = position + o;
    CBBSprite* s = SpawnBubbleSprite(at, g, color, 5);
    if (!s) continue;
    const float u4 = SpawnFraction();
    LerpPositionTo(s, at + D3DXVECTOR3(0, (1.5f + u4) * scale / 6.0f, 0), EaseLinear);
    FadeAlpha(s, 0.1f, 0.7f);
    s->m_depthTest = 0;
    // Each bubble starts 0.02 s after the one before, so the cloud spreads from the middle
    // outward.
    s->m_time = -0.02 * i;
  }
  SpawnSmokePuffs(position, color, scale, nullptr, 0);
  for (float k : {0.6f * scale, 0.8f * scale, scale, scale}) {
    auto* column = new efEffect::CSmoke(position + D3DXVECTOR3(0, k / 4, 0), k, color, nullptr, 0.015, 1.0f, 0);
    // Starting at 0.4 s leaves each column 0.2 s of emission, about 13 puffs, from a ring already
    // two thirds of the way out.
    column->m_time = 0.4;
  }
}

void SpawnBatStatusWithSmoke(const D3DXVECTOR3& centre, std::uint32_t puff_color, float height, float smoke_size,
                             std::uint32_t bubble_color, int bubble_layer) {
  // The height does double duty: it lifts the column and is also the size factor of its puffs. At
  // 0 or below there is no column, but the status effect still starts.
  if (height > 0) spawn_status_smoke(centre + D3DXVECTOR3(0, height, 0), smoke_size, puff_color, height);
  new efEffect::CBatStatus(centre, puff_color, bubble_color, bubble_layer);
}

void SpawnBatStatusBurst(const D3DXVECTOR3& centre, std::uint32_t puff_color, float height, float size,
                         std::uint32_t bubble_color, int bubble_layer) {
  // A size of 0 falls back to 3 for the glow bursts alone; the smoke below still receives the 0.
  const float g = size == 0 ? 0.6f * 3.0f : 0.6f * size;
  SpawnGlowBallBurst(centre, bubble_color, g, 5, 0.0);
  SpawnGlowBallBurst(centre, bubble_color, g, 5, 0.3);
  SpawnGlowBallBurst(centre, bubble_color, g, 5, 0.6);
  SpawnBatStatusWithSmoke(centre, puff_color, height, size, bubble_color, bubble_layer);
}

void SpawnBatStatusBurstBlack(const D3DXVECTOR3& centre, float size) {
  // A third of the size becomes the column's height, so size 0 gives bursts and status but no
  // smoke.
  SpawnBatStatusBurst(centre, 0x78000000, size / 3, size, 0xF0000000, 2);
}

void SpawnBatStatusBurstYellow(const D3DXVECTOR3& centre, float size) {
  SpawnBatStatusBurst(centre, 0xA0969632, size / 3, size, 0x78969632, 5);
}

// Layers three pairs of dark and light glow bursts, then one smoke column and one status effect
// for each of five colour pairs. Every status effect plays its own two sounds as it is created.
void SpawnBatStatusRainbow(const D3DXVECTOR3& centre, float size) {
  for (int i = 0; i < 3; ++i) {
    SpawnGlowBallBurst(centre, 0xF0000000, 1.8f, 2, 0.3 * i);
    SpawnGlowBallBurst(centre, 0x5AFFFFFF, 1.8f, 5, 0.3 * i);
  }
  const float height = size / 3;
  // One pass, not a loop: the height never changes inside it.
  if (!(height > 0)) return;
  // Each row holds a puff colour and a bubble colour, which differ in their alpha byte alone.
  static const std::uint32_t pairs[5][2] = {{0xA032C832, 0x7832C832},
                                            {0xA0C86496, 0x78C86496},
                                            {0xA0C86432, 0x78C86432},
                                            {0x78FFFFFF, 0x5AFFFFFF},
                                            {0xA0C83232, 0x78C83232}};
  const D3DXVECTOR3 at = centre + D3DXVECTOR3(0, height, 0);
  for (const auto& pair : pairs) {
    spawn_status_smoke(at, size, pair[0], height);
    new efEffect::CBatStatus(centre, pair[0], pair[1], 5);
  }
  // A sixth, black column joins the coloured ones, without a status effect of its own.
  spawn_status_smoke(at, size, 0x78000000, height);
}

// Starts a smoke ball and, behind a delay, a wall of up to 600 puffs that opens from the middle
// outward.
void SpawnSmokeBall(const D3DXVECTOR3& position) {
  new efEffect::CSmokeBall(position, 0xA0F0F0F0, 0xA0B4B4B4, 1.0);
  PlaySoundEffect("ef072", 100, 0);
  // The wall lies across the line of sight, 10 units nearer the camera.
  const D3DXMATRIX turn = TurnUpOnto(-GetEffectCamera().forward);
  for (int i = 0; i < 200; ++i) {
    const float f = static_cast<float>(i) / 200.0f;
    const float rho = 30 * std::sqrt(f);
    // Puffs grow with their index, so the outer ones are up to nearly twice as large as the first.
    const float g = 1 + f;
    for (int k = 0; k < 3; ++k) {
      const float phi = kEmitterTwoPi * SpawnFraction();
      // The second random factor pulls puffs back toward the middle, so the index sets the
      // farthest reach, not the distance.
      const float d = rho * SpawnFraction();
      // The local up axis is turned toward the camera, so the 10 becomes the distance in front and
      // the other two axes span the wall.
      const D3DXVECTOR3 offset = TurnNormal(turn, D3DXVECTOR3(d * std::cos(phi), 10, d * std::sin(phi)));
      const std::uint32_t alpha = 140 + ostrel::Xorshift::xor128_next() % 60;
      const std::uint32_t color = alpha << 24 | (i % 2 == 0 ? 0xB4B4B4u : 0xF0F0F0u);
      const float z = (0.4f + 0.2f * SpawnFraction()) * 5 * g;
      const float theta = kEmitterTwoPi * SpawnFraction();
      const double life = (0.8 + 0.4 * RandomUnit()) / 0.7;
      CBillboard* puff = AddTexturedBillboard(
          "smoke_00", new CBillboard(life, BillboardDesc(theta, position + offset, z, z, color, nullptr), 2));
      if (!puff) continue;
      puff->m_depthTest = 0;
      // The delays run from 0.5 s for the first three puffs to about 1.5 s for the last, so the
      // wall builds up while the ball is still emitting and goes on after it.
      puff->m_time = -(0.5 + 0.005 * i);
      const float psi = kEmitterTwoPi * SpawnFraction();
      const float speed = 0.75f + 0.5f * SpawnFraction();
      const float lift = 15 * SpawnFraction();
      ThrowBallistic(puff, D3DXVECTOR3(5 * speed * std::cos(psi), 0, 5 * speed * std::sin(psi)),
                     D3DXVECTOR3(0, lift, 0), EaseLinear);
      LerpSizeTo(puff, 2.4f * z, 2.4f * z, EaseLinear);
      // Turns from the drawn angle to at most 45 degrees on either side of it.
      LerpRotationTo(puff, theta + static_cast<float>(kEffectPi / 2) * SpawnFraction() - static_cast<float>(kEffectPi / 4),
                     EaseLinear);
      FadeAlpha(puff, 0.2f, 0.7f);
    }
  }
}
