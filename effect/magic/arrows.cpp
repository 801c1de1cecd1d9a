/*
 * Flies an arrow along a path of three points, trailing a beam, streaks and sparkles, and sets off
 * a hit where it lands. The spawn functions choose between charged arrows, which fly straight with
 * a launch flash, and arcing arrows, which are the ones that call Arrive. CArrow owns its trail
 * and held glow and advances the trail by hand, because it is taken out of the registry. Update
 * lays the trail before moving its last point to the head, and stores the world matrix that Draw
 * then uses.
 */
#include "effect/magic/arrows.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/lightning.h"
#include "effect/kit/rotate_hit.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kArcTwoPi = static_cast<float>(2 * kEffectPi);
constexpr double kTrailStep = 0.03;

// Adding 0.5 rounds to the nearest step, so 0.5 becomes 128. The clamp comes before the cast
// because converting an out-of-range float to an unsigned integer is undefined.
std::uint32_t channel_byte(float c) { return static_cast<std::uint32_t>(std::clamp(c * 255 + 0.5f, 0.0f, 255.0f)); }

std::uint32_t argb_of(float a, float r, float g, float b) {
  return channel_byte(a) << 24 | channel_byte(r) << 16 | channel_byte(g) << 8 | channel_byte(b);
}

// The frame turning the y axis onto the flight.
D3DXMATRIX flight_frame(const D3DXVECTOR3& direction) { return TurnUpOnto(direction); }

D3DXVECTOR3 turned(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

// The trail and spread are multiplied by the arrow's size; the flash, inner and outer sizes are
// used as they are.
struct charged_t {
  int level;
  float trail, spread, flash, inner, outer;
};

void charged_arrow(const charged_t& c, const D3DXVECTOR3& start, const D3DXVECTOR3& target, float s, bool blue,
                   double flight_time) {
  // The middle point is halfway between the ends, so the flight is straight. The arrow registers
  // itself, which is why the pointer can be dropped here.
  new efEffect::CArrow(start, (start + target) * 0.5f, target, s, c.trail * s, c.spread * s, c.level, 0, blue,
                       flight_time);
  const std::uint32_t color = blue ? 0x646464C8 : 0x64C86432;
  for (int i = 0; i < 4; ++i) {
    const float rotation = kArcTwoPi * SpawnFraction();
    const BillboardDesc desc(rotation, start, 0, 0, color, nullptr);
    CBillboard* flash = AddTexturedBillboard("hit1", new CBillboard(0.2, desc, 5));
    if (!flash) continue;
    LerpSizeTo(flash, c.flash, c.flash, EaseSqrt);
    FadeAlpha(flash, 0, 0.7f);
    flash->m_depthTest = 0;
  }
  D3DXVECTOR3 d = target - start;
  D3DXVec3Normalize(&d, &d);
  SpawnTexturedPrimitiveSqrt("circle_11", start, 0.4, c.inner, color, &d);
  // The negative age makes this second circle start 0.08 s after the first.
  if (CPrimitive* late = SpawnTexturedPrimitiveSqrt("circle_11", start, 0.4, c.inner, color, &d)) late->m_time = -0.08;
  SpawnTexturedPrimitiveSqrt("circle_04", start, 0.4, c.outer, 0x64FFFFFF, &d);
}

efEffect::CArrow* arc_arrow(int kind, float trail, float spread, const D3DXVECTOR3& start, const D3DXVECTOR3& target,
                            float h, float s, double flight_time, bool blue) {
  // Lifting only the middle point by h bends the path into an arc. Level 0 is what lets Arrive run
  // for these arrows, with `kind` choosing the hit.
  return new efEffect::CArrow(start, (start + target) * 0.5f + D3DXVECTOR3(0, h, 0), target, s, trail * s,
                              spread * s, 0, kind, blue, flight_time);
}

}  // namespace

namespace efEffect {

// A trail or a charge level puts the arrow on layer 5, otherwise it is on layer 0. Registration
// comes last, when the mesh, glow and trail are already built.
CArrow::CArrow(const D3DXVECTOR3& start, const D3DXVECTOR3& apex, const D3DXVECTOR3& target, float size,
               float trail_width, float streak_spread, int level, int hit_kind, bool blue, double flight_time)
    : CEffect(trail_width > 0 || level >= 1 ? 5 : 0, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_flightTime(flight_time),
      m_path{start, apex, target},
      m_size(size),
      m_trailWidth(trail_width),
      m_streakSpread(streak_spread),
      m_blue(blue ? 1 : 0),
      m_level(level),
      m_hitKind(hit_kind) {
  D3DXMatrixIdentity(&m_world);
  // A blue arrow gets neither mesh nor held glow; what shows of it is its trail and the pieces it
  // sheds.
  if (!blue) {
    m_mesh.Load("arrow01", "arrow");
    if (level >= 1) {
      const BillboardDesc desc(0, start, 1.5f * size, 1.5f * size, 0xFF6464C8, nullptr);
      // This glow belongs to the arrow: Draw places it at the arrow's current position and the
      // destructor frees it.
      m_heldGlow = new CBillboard(flight_time, desc, 5);
      D3DTexture* texture = nullptr;
      if (GetEffectTexture(&texture, "ball_02")) m_heldGlow->SetTexture(texture);
    }
  }
  if (trail_width > 0) {
    m_trail = new CEffectBeam(0x96FFFFFF, false, 0.2, trail_width, -20);
    m_trail->m_flags |= CEffect::kKeep;
    // Update and Draw drive the trail themselves, so it must not be advanced or freed through the
    // registry as well.
    UnregisterEffect(m_trail);
    SetBeamTexture(m_trail, blue ? "beam_00" : "beam_02");
    m_trail->m_texLeft = blue ? 0.0f : 0.75f;
    m_trail->m_texRight = blue ? 0.25f : 1.0f;
    m_trail->m_depthTest = 0;
    for (const char* name : {"shine_00", "ball_02"}) {
      const BillboardDesc desc(0, start, 4 * trail_width, 4 * trail_width, blue ? 0xFF6464C8 : 0xFF969632, nullptr);
      // The glow outlives the flight by half its length, so it does not vanish on arrival.
      auto* glow = new CBillboard(1.5 * flight_time, desc, 5);
      D3DTexture* texture = nullptr;
      if (GetEffectTexture(&texture, name)) glow->SetTexture(texture);
      FadeAlpha(glow, 0.1f, 0.8f);
      glow->m_depthTest = 0;
      m_trail->AttachBillboard(glow);
    }
  }
  RegisterEffect(this, 1);
}

CArrow::~CArrow() {
  // Either pointer may be null, for a blue or uncharged arrow or one without a trail, and deleting
  // null does nothing.
  delete m_heldGlow;
  delete m_trail;
}

// Needs a trail; the callers test m_trail first.
bool CArrow::TrailDone() const { return m_trail->m_expired && m_trail->m_billboards.empty(); }

// The hits build on each other: kind 3 plays the pieces of kinds 1 and 2 as well as its own. A
// fountain replaces them all, which is why it returns early.
void CArrow::Arrive() {
  const D3DXVECTOR3 g = m_path.target;
  const float s = m_size;
  const bool blue = m_blue != 0;
  if (m_fountain) {
    SpawnSparkFountain(g, true, 3 * s, FLT_MAX, FLT_MAX, 3.0f, 6 * s, 1, 4, 0.0);
    return;
  }
  if (m_hitKind >= 1) {
    SpawnHitBurst(g, blue ? 0xDC3232C8 : 0xDCC85032, 4 * s, 0);
    SpawnBallStreaks(g, blue ? 0x8C6464C8 : 0x8CC86432, 0.15f, 4.4f * s, 8, 0.6, 0);
    SpawnHitStreaksAlong(g, blue ? 0xF03232C8 : 0xF0C85032, 4.8f * s, 12, 0.5f, 0.8, 0);
    SpawnDoubleRing(g, 0x506464C8, 4 * s, 0);
    PlaySoundEffect("sb023", 100, 0);
  }
  if (m_hitKind >= 2) {
    SpawnGlowSpray(g, blue ? 0xC86464C8 : 0xC8C86432, 4 * s);
    new CExplode(g + D3DXVECTOR3(0, s, 0), 0.0f, false, blue ? 0xDC3232C8 : 0xC8C85032, 1, true, 0.1, 2.5f * s, 0.0f);
    SpawnTexturedPrimitive("circle_04", g, 0.6, 15 * s, 0xC86464C8, 5);
    PlaySoundEffect("ef060", 100, 0);
  }
  if (m_hitKind >= 3) {
    new CRotateHit(g, 7 * s, blue ? 0xC887CDEB : 0xC8FF6446, 0.3);
    PlaySoundEffect("ef803", 100, 0);
  }
}

// Needs a trail. Points are placed at their own times, 0.03 s apart from the start of the frame,
// so their spacing does not depend on the frame rate.
void CArrow::LayTrail(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, kTrailStep);
  const float r = (m_blue ? 50 : 200) / 255.0f, g = (m_blue ? 50 : 80) / 255.0f, b = (m_blue ? 200 : 50) / 255.0f;
  for (std::uint64_t i = 0; i < n; ++i) {
    const double ti = (m_time - dt) + kTrailStep * static_cast<double>(i);
    const float fi = ArrowFraction(ti, m_flightTime);
    const D3DXVECTOR3 pi = m_path.Point(fi);
    m_trail->AddPoint(pi);
    // Streaks stop one step before arrival, while beam points go on: in a flight of 0.5 s none
    // start from 0.47 s on. Without a spread there are none at all.
    if (!(m_streakSpread > 0) || !(ti + kTrailStep < m_flightTime)) continue;
    const D3DXVECTOR3 di = m_path.Direction(fi);
    for (int k = 0; k < 3; ++k) SpawnTrailStreak(pi, di, r, g, b, 200 / 255.0f, 2 * m_trailWidth, m_streakSpread);
    // The alpha of 0 passed here does not matter, because SpawnTrailRing writes its own alpha into
    // both colours.
    if (m_level == 3) SpawnTrailRing(pi, di, r, g, b, 0, m_streakSpread);
  }
}

bool CArrow::Update(double dt) {
  const double t = m_time;
  const double T = m_flightTime;
  // True only in the update that crosses 0.01 s. With steps of 0.016 the first goes from 0 to
  // 0.016 and plays the sounds; the next starts at 0.016 and does not. Higher levels add their
  // sounds to those of the lower ones.
  if (t >= 0.01 && t - dt < 0.01) {
    if (m_level >= 1) {
      PlaySoundEffect("ef933", 100, 0);
      PlaySoundEffect("ef037", 100, 0);
      if (m_level >= 2) {
        PlaySoundEffect("ef044", 100, 0);
        PlaySoundEffect("ef048", 100, 0);
      }
      if (m_level >= 3) {
        PlaySoundEffect("ef082", 100, 0);
        PlaySoundEffect("ef703", 100, 0);
        PlaySoundEffect("ef931", 100, 0);
      }
    } else {
      if (m_hitKind != 0) PlaySoundEffect("ef044", 100, 0);
      PlaySoundEffect("ef037", 100, 0);
    }
  }
  // A flight of no time arrives in the first update.
  const bool arriving = T > 0 ? (t >= T && t - dt < T) : !(m_flags & CEffect::kUpdatedOnce);
  // Charged arrows skip the hit, so whoever fires one must supply any impact.
  if (arriving && m_level == 0) Arrive();
  if (m_trail) {
    if (!TrailDone()) {
      m_trail->m_time += dt;
      m_trail->Update(dt);
    }
    // Tested again after the update, so the arrow ends in the same frame in which its trail
    // finishes.
    if (TrailDone()) return false;
  }
  // The arrow stays for 0.2 s after arrival at the longest, even if the trail has not finished;
  // the destructor then frees what is left. The max makes a negative flight time count as zero.
  if (t >= std::max(T, 0.0) + 0.2) return false;
  if (m_trail) LayTrail(dt);
  const float f = ArrowFraction(t, T);
  const D3DXVECTOR3 head = m_path.Point(f);
  // Must follow LayTrail, so that the point being moved to the head is the newest one.
  if (m_trail) m_trail->SetLastPoint(head);
  const D3DXVECTOR3 d = m_path.Direction(f);
  m_world = ArrowWorld(m_path, f, T, m_size, 3.0f);
  // Fires when the frame crosses a multiple of 0.02 s: from 0.034 to 0.05 the floors are 1 and 2,
  // so it does. A long frame crossing several multiples still sheds sparkles once, unlike the
  // trail points.
  if (m_level >= 1 && std::floor(t / 0.02) != std::floor((t - dt) / 0.02)) {
    const D3DXVECTOR3 p(m_world._41, m_world._42, m_world._43);
    SpawnArrowSparkles(p, d, m_size, false);
  }
  return true;
}

bool CArrow::Draw() {
  if (m_trail && !TrailDone()) m_trail->Draw();
  m_mesh.Render(m_world);
  DrawHeldGlow(m_heldGlow, D3DXVECTOR3(m_world._41, m_world._42, m_world._43), m_layer == 0);
  return true;
}

}  // namespace efEffect

void SpawnChargedArrow1(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool blue,
                        double flight_time) {
  // A spread of 0 means LayTrail adds no streaks at this level.
  charged_arrow({1, 0.7f, 0, 4, 10, 20}, start, target, size, blue, flight_time);
}

void SpawnChargedArrow2(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool blue,
                        double flight_time) {
  charged_arrow({2, 0.7f, 4, 6, 15, 30}, start, target, size, blue, flight_time);
}

void SpawnChargedArrow3(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool blue,
                        double flight_time) {
  // The trail is three times as wide as at the lower levels, and level 3 is what makes LayTrail
  // add rings.
  charged_arrow({3, 2.1f, 6, 8, 20, 40}, start, target, size, blue, flight_time);
}

efEffect::CArrow* SpawnArcArrow1(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float height, float size,
                                 bool fountain, double flight_time, bool blue) {
  (void)fountain;
  return arc_arrow(1, 0.2f, 0, start, target, height, size, flight_time, blue);
}

efEffect::CArrow* SpawnArcArrow2(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float height, float size,
                                 bool fountain, double flight_time, bool blue) {
  (void)fountain;
  return arc_arrow(2, 0.3f, 0, start, target, height, size, flight_time, blue);
}

efEffect::CArrow* SpawnArcArrow3(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float height, float size,
                                 bool fountain, double flight_time, bool blue) {
  efEffect::CArrow* arrow = arc_arrow(3, 0.4f, 3, start, target, height, size, flight_time, blue);
  // Setting the flag after construction is early enough, since Arrive reads it only when the arrow
  // lands. The arrow is already registered, so the caller gets the pointer to adjust it, not to
  // own it.
  arrow->m_fountain = fountain ? 1 : 0;
  return arrow;
}

CPrimitive* SpawnTrailStreak(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float r, float g, float b,
                             float a, float size, float spread) {
  (void)a;
  // The life falls between 0.14 and 0.21 s, short enough for the streaks to stay near the head.
  const double life = (0.4 + 0.2 * RandomUnit()) * 0.35;
  const float width = (0.02f + 0.04f * SpawnFraction()) * spread;
  const float length = (0.8f + 0.8f * SpawnFraction()) * spread;
  const float k = 0.7f + 0.2f * SpawnFraction();
  const D3DXMATRIX m = flight_frame(direction);
  const float q = kArcTwoPi * SpawnFraction();
  const float rho = k * size;
  // The streak starts on a circle across the flight, at 0.7 to 0.9 of the given size from the
  // path.
  const D3DXVECTOR3 p0 = position + turned(m, D3DXVECTOR3(std::cos(q), 0, std::sin(q))) * rho;
  const float alpha = 0.6f + 0.4f * SpawnFraction();
  const BillboardDesc desc(0, p0, width, length, argb_of(alpha, r, g, b), nullptr);
  auto* streak = static_cast<CPrimitive*>(
      AddTexturedBillboard("effect06", new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, life)));
  // Drawn before the null check, so a refused streak uses up as many random numbers as an accepted
  // one.
  const float back = SpawnFraction();
  if (!streak) return nullptr;
  // Local y runs along the flight, so the negative y puts the end 2 to 3 spreads behind the arrow,
  // on a circle a quarter wider than the starting one.
  const D3DXVECTOR3 end =
      position + turned(m, D3DXVECTOR3(1.25f * rho * std::cos(q), -(back + 2) * spread, 1.25f * rho * std::sin(q)));
  LerpPositionTo(streak, end, EaseLinear);
  FadeAlpha(streak, 0.2f, 0.8f);
  // The streak is aligned with its own travel. The end lies at least 2 spreads back, so with a
  // positive spread this vector is not zero.
  D3DXVECTOR3 facing = end - p0;
  D3DXVec3Normalize(&facing, &facing);
  AlignStreak(streak, facing);
  return streak;
}

CEffectModel* SpawnTrailRing(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float r, float g, float b,
                             float a, float size) {
  const float rotation = kArcTwoPi * SpawnFraction();
  const std::uint32_t color = argb_of(a, r, g, b);
  // The ring begins with no width, only a length along y. For a size of 4 the scale track below
  // carries it from (0, 4, 0) to (2, 12, 2).
  const ModelDesc desc = MakeModelDesc(position, D3DXVECTOR3(0, size, 0), rotation, color, color, {0, 0.98f, 3, 0});
  auto* ring = new CEffectModel(0.225, desc, 5);
  // A ring whose cylinder cannot be built is deleted here, and the caller gets null.
  if (!ring->m_model.BuildCylinder(20, 1.0f, 0.9f)) {
    delete ring;
    return nullptr;
  }
  D3DTexture* texture = nullptr;
  GetEffectTexture(&texture, "effect09");
  ring->SetTexture(texture);
  SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseSqrt, {size / 2, 3 * size, size / 2});
  SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseLinear, {0.35f}, {0.4f});
  ring->m_model.SetRingColors(1, 1, 1, 0, 30 / 255.0f, 145 / 255.0f, 1, 0, EaseLinear);
  ring->m_base.color1 = WithAlpha(ring->m_base.color1, 0x96);
  ring->m_base.color2 = WithAlpha(ring->m_base.color2, 0x64);
  // The current colours are set along with the base ones, so the ring already has the right alphas
  // before a track has run.
  ring->m_color1 = ring->m_base.color1;
  ring->m_color2 = ring->m_base.color2;
  ring->m_axisMode = 1;
  ring->m_axis = direction;
  return ring;
}
