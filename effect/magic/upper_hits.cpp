/*
 * Makes the hits that throw a target upward or sideways, out of shared helpers for smoke, sparks,
 * rings and shards. The two CUpperHit classes spawn their opening pieces when constructed, then
 * hand each Update to upper_update with their own look and a function giving the trail's path; it
 * leaves CTwinkleBom bursts along that path and reports the end. The Spawn functions instead read
 * a request and start everything at once, delaying single pieces by a negative time. Two of them
 * return the main effect to the requester.
 */
#include "effect/magic/upper_hits.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/down_hit.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/lightning.h"
#include "effect/kit/lightning_strike.h"
#include "effect/kit/thrust_hit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kUpperPi = static_cast<float>(kEffectPi);
constexpr float kUpperDegree = kUpperPi / 180;

void play_upper_sounds(std::initializer_list<const char*> names) {
  for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// A smoke emitter of the hits, started 0.2 s into its life.
void upper_smoke(const D3DXVECTOR3& centre, float end_radius, std::uint32_t color) {
  auto* smoke = new efEffect::CSmoke(centre, end_radius, color, nullptr, 0.012, 1.0f, 0);
  smoke->m_time = 0.2;
}

// What tells the two upper hits apart in their updates.
struct upper_look_t {
  std::uint32_t twinkle_color;
  float size0, size_fall;  // the bomb's size: (size0 - size_fall w) x scale
  float spark_scale;       // of the sparks' length, times the scale
  // Holds no alpha, because upper_update joins a random one into the top byte; twinkle_color
  // carries its own.
  std::uint32_t spark_rgb;
  float spark_angle;  // the sparks' base rotation
};

// The trail of bombs every 0.05 s (the one that reaches w = 1 is still made,
// then the hit ends) and the sparks every 0.01 s of the first 0.25 s.
template <typename TrailAt>
bool upper_update(const D3DXVECTOR3& p, float s, std::int32_t& twinkles, double t, double dt,
                  const upper_look_t& look, TrailAt trail_at) {
  const double t0 = t - dt;
  for (std::uint64_t n = EmissionCount(t, dt, 0.05); n > 0; --n) {
    // The count runs over the whole hit, not this step, so it and the time both push w on: 2 bombs
    // made and a step starting at 0.1 s give 0.4, while 5 and 0.25 s give 1.
    const float w = static_cast<float>(2 * (0.05 * twinkles + t0));
    // Bombs shrink along the trail: with 0.75 and 0.4 at scale 4 the size falls from 3 at w = 0 to
    // 1.4 at w = 1.
    const float size = look.size0 * s - look.size_fall * s * w;
    new efEffect::CTwinkleBom(trail_at(w), look.twinkle_color, 1.1f * size, 0.4, size);
    // Ends the hit at once, so this step's sparks are not made.
    if (w >= 1) return false;
    ++twinkles;
  }
  if (t0 < 0.25) {
    for (std::uint64_t n = EmissionCount(t, dt, 0.01); n > 0; --n) {
      const float spark = look.spark_scale * s;
      const double life = 0.4 + 0.1 * RandomUnit();
      const float l0 = (1.6f + 0.99999988f * SpawnFraction()) * 1.6f;
      const float u = SpawnFraction();
      // Squaring favours small values, so sparks crowd round the base angle: half of the draws
      // stay under 0.25. The further a spark turns away, up to 36 degrees to either side, the
      // shorter it gets, down to 60% of its length.
      const float v = u * u;
      const float length = (1 - 0.4f * v) * l0 * spark;
      const float width = (0.002f + 0.018f * SpawnFraction()) * length;
      // Alpha from 160 to 239, moved into the top byte of the colour below.
      const std::uint32_t alpha = 160 + ostrel::Xorshift::xor128_next() % 80;
      const float z = ostrel::Xorshift::xor128_next() % 2 == 0 ? kUpperPi / 5 : -kUpperPi / 5;
      const float travel = 2.7f + 0.5f * SpawnFraction();
      SpawnSparkBall(p, alpha << 24 | look.spark_rgb, life, width, length, look.spark_angle + z * v, travel);
    }
  }
  return true;
}

// 12 white sparks round a point, turned by `rotation`, each up to 0.2 s late.
void upper_sparks(const D3DXVECTOR3& q, float s, float side, float rotation) {
  for (int i = 0; i < 12; ++i) {
    const float spark = 0.35f * s;
    const double life = 0.4 + 0.1 * RandomUnit();
    const float l0 = (1.6f + 0.99999988f * SpawnFraction()) * 1.6f;
    const float length = (1 - 0.4f * rotation) * l0 * spark;
    const float width = (0.002f + 0.018f * SpawnFraction()) * length;
    const std::uint32_t alpha = 160 + ostrel::Xorshift::xor128_next() % 80;
    const float a = 2 * kUpperPi * TurnFraction();
    const float d = 3 * SpawnFraction();
    // The points lie on a level disc of radius 3, moved 1.5 units toward the hit's side. The
    // distance is drawn without a square root, so they gather near the middle.
    const D3DXVECTOR3 at = q + D3DXVECTOR3(d * std::cos(a) + 1.5f * side, 0, d * std::sin(a));
    const float travel = 2.7f + 0.5f * SpawnFraction();
    if (CBillboard* b = SpawnSparkBall(at, alpha << 24 | 0xFFFFFFu, life, width, length, rotation, travel))
      b->m_time = -0.2 * RandomUnit();
  }
}

void upper_rings(const D3DXVECTOR3& q, float s) {
  SpawnRingWave(q, 0x506464C8, 3 * s, 0x64C85032, 1.0f, 0.4);
  // The second ring is the same as the first but 0.07 s late, which gives a double wave. The
  // result can be null, so it is tested before its time is set.
  if (CEffectModel* later = SpawnRingWave(q, 0x506464C8, 3 * s, 0x64C85032, 1.0f, 0.4)) later->m_time = -0.07;
}

// Shards of the picture flung out in the vertical x/y plane (and lifted by
// `lift` times their reach), each up to 0.2 s late.
void upper_chips(const D3DXVECTOR3& p, float s, const char* texture, float lift) {
  for (int i = 0; i < 12; ++i) {
    const float k = (0.1f + 0.1f * SpawnFraction()) * s;
    const double life = 0.4 + 0.1 * RandomUnit();
    const float rotation = 2 * kUpperPi * SpawnFraction();
    const BillboardDesc desc(rotation, p, k, k, 0xC86464C8, nullptr);
    CBillboard* chip = AddTexturedBillboard(texture, new CBillboard(life, desc, 5));
    if (!chip) continue;
    const float a = 2 * kUpperPi * TurnFraction();
    const float m = (0.8f + 0.4f * SpawnFraction()) * s;
    // Lift 1 raises the whole circle of targets until its lowest point is level with the start,
    // since the cosine plus 1 runs from 0 to 2; lift 0 spreads the shards evenly round the start.
    LerpPositionTo(chip, p + m * D3DXVECTOR3(std::sin(a), std::cos(a) + lift, 0), EaseSqrt);
    FadeAlpha(chip, 0.1f, 0.7f);
    chip->m_depthTest = 0;
    // A negative time holds the shard back until it reaches 0.
    chip->m_time = -0.2 * RandomUnit();
  }
}

}  // namespace

namespace efEffect {

// Stores its values and spawns nothing yet, so a creator can still change m_time after
// construction, as SpawnThunderSideHit does to set its bombs off one after another.
CTwinkleBom::CTwinkleBom(const D3DXVECTOR3& position, std::uint32_t color, float spread, double life, float size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_life(life),
      m_position(position),
      m_size(size),
      m_color(color),
      m_spread(spread) {}

bool CTwinkleBom::Update(double dt) {
  const double t = m_time;
  const float k = m_size;
  // The flag makes the two flashes a one-time act of the first Update, whatever time that step
  // carries.
  if (!m_started) {
    m_started = true;
    for (int i = 0; i < 2; ++i) {
      const float rotation = 2 * kUpperPi * SpawnFraction();
      const BillboardDesc desc(rotation, m_position, k / 2, k / 2, m_color, nullptr);
      CBillboard* flash = AddTexturedBillboard("explo_00", new CBillboard(m_life, desc, 5));
      if (!flash) continue;
      LerpSizeTo(flash, k, k, EaseSqrt);
      FadeAlpha(flash, 0.2f, 0.7f);
      flash->m_depthTest = 0;
    }
  }
  const double q = 0.15 * m_life;
  // The second phase: for a life of 0.4 s, bursts of 20 balls come 0.06 s apart from 0.24 s on. A
  // life of 0 would make the interval 0, so it is kept away from EmissionCount.
  if (t >= 0.6 * m_life && q != 0) {
    for (std::uint64_t n = 20 * EmissionCount(t, dt, q); n > 0; --n) {
      const float b = 2 * kUpperPi * TurnFraction();
      const float c = 2 * kUpperPi * TurnFraction();
      const D3DXVECTOR3 d = DirectionFromAngles(c, b);
      // The square root pushes the distances outward. Each ball starts at half of its distance and
      // drifts to 0.9 of it, so it stays inside the spread.
      const float r = std::sqrt(SpawnFraction()) * m_spread;
      const float j = (0.05f + 0.35f * SpawnFraction()) * k;
      const BillboardDesc desc(0, m_position + 0.5f * r * d, j / 2, j / 2, m_color, nullptr);
      CBillboard* ball = AddTexturedBillboard("ball_02", new CBillboard(0.6 * m_life, desc, 5));
      if (!ball) continue;
      LerpPositionTo(ball, m_position + 0.9f * r * d, EaseLinear);
      LerpSizeTo(ball, j, j, EaseSqrt);
      FadeAlpha(ball, 0.1f, 0.7f);
      ball->m_depthTest = 0;
    }
  }
  // The bomb stops before its nominal life is over, at 0.36 s of 0.4; flashes and balls already
  // made have lives of their own.
  return t < 0.9 * m_life;
}

CUpperHitEx::CUpperHitEx(const D3DXVECTOR3& position, float side, float scale, bool rising, bool warm)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_position(position),
      m_side(side),
      m_scale(scale),
      m_rising(rising),
      m_warm(warm) {
  const float s = scale;
  SpawnTexturedBillboard("circle_11", position, 0.7, 3 * s, warm ? 0xC8C86432 : 0xC8643296, 5);
  // A falling hit has no smoke, and its balls get the opposite vertical sign and the full sideways
  // push instead of 0.7 of it.
  if (rising) upper_smoke(position + D3DXVECTOR3(0, s / 8, 0), s, 0xA0F0F0F0);
  SpawnUpperHitBalls(position, s / 2, s / 4, warm ? 0xC86432 : 0x643296, s * side * (rising ? 0.7f : 1.0f),
                     rising ? 1.0f : -1.0f);
  play_upper_sounds({"ef073", "ef060", "ef061", "ef064", "ef933"});
}

bool CUpperHitEx::Update(double dt) {
  const float s = m_scale, f = m_side;
  // The rising hit climbs steeply with little lean; the falling one goes down and nearly three
  // times as far sideways.
  const float lean = m_rising ? 0.55f : 1.5f, rise = m_rising ? 1.0f : -1.0f;
  // The sparks' base angle is 20 degrees for a rising hit and 140 for a falling one, mirrored by
  // the side's sign.
  const upper_look_t look{m_warm ? 0x80C84146u : 0x80964B96u, 0.75f, 0.4f, 0.35f, m_warm ? 0xC84146u : 0x964B96u,
                          (m_rising ? 20 : 140) * kUpperDegree * f};
  // The sideways move is linear and the height follows a square root, so the trail starts steep
  // and then bends over. Rising at scale 4 and side 1, w = 0.25 gives 0.55 across and 3 up, w = 1
  // gives 2.2 and 6.
  return upper_update(m_position, s, m_twinkles, m_time, dt, look, [&](float w) {
    return m_position + D3DXVECTOR3(s * f * lean * w, rise * 1.5f * s * std::sqrt(w), 0);
  });
}

CUpperHitEx2::CUpperHitEx2(const D3DXVECTOR3& position, float scale, bool blue)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_position(position), m_scale(scale), m_blue(blue) {
  const float s = scale;
  SpawnTexturedBillboard("circle_11", position, 0.7, 10 * s, blue ? 0xC86464C8 : 0xC8C86432, 5);
  upper_smoke(position + D3DXVECTOR3(0, s / 3, 0), 2 * s, 0xA0C8C8C8);
  // Side 0 and rise 1: this hit has no left or right, and its balls go straight up.
  SpawnUpperHitBalls(position, s, s / 2, blue ? 0x6464C8 : 0xC86432, 0, 1);
  play_upper_sounds({"ef073", "ef060", "ef061", "ef803", "ef064", "ef077"});
}

bool CUpperHitEx2::Update(double dt) {
  const float s = m_scale;
  const upper_look_t look{m_blue ? 0x804641C8u : 0x80C84146u, 1.5f, 0.8f, 0.7f, m_blue ? 0x4641C8u : 0xC84146u, 0};
  // The path is a straight climb at an even rate: scale 2 reaches 6 units at w = 1, where the
  // bombs have shrunk from 3 to 1.4.
  return upper_update(m_position, s, m_twinkles, m_time, dt, look,
                      [&](float w) { return m_position + D3DXVECTOR3(0, 3 * s * w, 0); });
}

}  // namespace efEffect

void SpawnUpperSparks(const EffectRequest& request) {
  const float s = request.scale, f = request.direction.x;
  const D3DXVECTOR3 q = request.position + D3DXVECTOR3(0, 0.3f, 0);
  upper_rings(q, s);
  upper_smoke(q + D3DXVECTOR3(0, s / 8, 0), 0.8f * s, 0xA0F0F0F0);
  // The direction's sign picks the side and mirrors the 25 degree tilt; 0 leaves the sparks
  // upright and unshifted.
  upper_sparks(q, s, f, f * 25 * kUpperDegree);
  play_upper_sounds({"ef061", "ef933"});
}

void SpawnUpperSparksWide(const EffectRequest& request) {
  const float s = request.scale, f = request.direction.x;
  const D3DXVECTOR3 q = request.position + D3DXVECTOR3(0, 0.3f, 0);
  upper_rings(q, s);
  // Differs from SpawnUpperSparks by a tilt of 115 degrees, past the horizontal, and by having no
  // smoke.
  upper_sparks(q, s, f, f * 115 * kUpperDegree);
  play_upper_sounds({"ef061", "ef933"});
}

void SpawnThunderUpper(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale, f = request.direction.x, h = s / 2;
  const float length = RequestLength(request.param1.f);
  const double delay = RequestSeconds(request.param2.f);
  // The column stands one scale to the side of the request's position. Param1 is its height and
  // param2 the wait before its flash and bolts appear.
  const D3DXVECTOR3 q(p.x + s * f, p.y, p.z - 1);
  SpawnShineFlash(q, 0xC86432, 1.5f * s, 0x00C83232, 0.5, delay);
  const int segments = ostrel::saturate_to_int32(1.5f * s);
  for (int k = 1; k <= 4; ++k) {
    const float a = static_cast<float>(k) * kUpperPi / 8;
    for (float e : {-1.0f, 1.0f}) {
      const float v = 4 + 2 * SpawnFraction();
      // Angles are measured from straight up, at 22.5 to 90 degrees on both sides. The added 0.7
      // keeps even the 90 degree bolts climbing.
      const D3DXVECTOR3 reach(e * std::sin(a) * v, (std::cos(a) + 0.7f) * v, 0);
      CLightningRun* run =
          SpawnLightningRun("thunder_04", q, q + reach / 2, q + reach, 0.2f * h, 0.8f * h, segments, 0.3, 0.7f * h);
      run->m_depthTest = 0;
      run->m_time = -delay;
    }
  }
  const D3DXVECTOR3 top(q.x, p.y + length, q.z);
  for (int i = 0; i < 3; ++i) {
    // Three runs share the column, the first more than twice as thick as the others. Segments and
    // life grow with the height: 30 units give 15 segments and 0.6 s.
    CLightningRun* run = SpawnLightningRun("thunder_04", q, (q + top) / 2, top, (i == 0 ? 0.35f : 0.15f) * h, 0.9f * h,
                                           ostrel::saturate_to_int32(length) / 2, 0.02 * length, length / 10);
    run->m_time = -delay;
  }
  play_upper_sounds({"ef153", "ef931"});
  // Takes the request unchanged, so the sparks surround its own position and not the shifted
  // column.
  SpawnUpperSparks(request);
}

void SpawnStoneUpper(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale;
  // Lift 1 throws the stones upward, so none is aimed below the starting height.
  upper_chips(p, s, "stone_01", 1);
  upper_smoke(p + D3DXVECTOR3(0, 0.3f + s / 8, 0), 0.8f * s, 0xA0F0F0F0);
  play_upper_sounds({"ef060", "ef061", "ef803"});
}

void SpawnSideSmokeSparks(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale, f = request.direction.x;
  const float b = 0.4f * RequestLength(request.param1.f);
  for (int i = 0; i < 4; ++i) {
    const float fi = static_cast<float>(i);
    // Four puffs trail off to the side, each further out, slightly higher and smaller. A length of
    // 10 makes b 4: they stand at 0, 2.4, 4.8 and 7.2 units with radii of 2.8, 2.4, 2 and 1.6.
    upper_smoke(p + D3DXVECTOR3(0.6f * fi * b * f, 0.05f * fi * b - 2, 0), (0.7f - 0.1f * fi) * b, 0xA0F0F0F0);
  }
  // Up to scale 4 the sparks start at the position itself; beyond it they are set back against the
  // direction, by 4 units at scale 6.
  const float push = -2 * f * std::max(0.0f, s - 4);
  for (int i = 0; i < 12; ++i) {
    const float spark = 0.35f * s;
    const double life = 0.3 + 0.05 * RandomUnit();
    const float rotation = f * kUpperPi / 2;
    const float length = (1.6f + 0.99999988f * SpawnFraction()) * 1.2f * spark;
    const float width = (0.002f + 0.018f * SpawnFraction()) * length;
    const std::uint32_t alpha = 160 + ostrel::Xorshift::xor128_next() % 80;
    const float a = 2 * kUpperPi * TurnFraction();
    const float d = 3 * SpawnFraction();
    // This disc stands upright across the line of the hit, in the y/z plane, where upper_sparks
    // uses a level one; the sparks are turned 90 degrees to match the sideways direction.
    const D3DXVECTOR3 at = p + D3DXVECTOR3(push, d * std::sin(a), d * std::cos(a));
    const float travel = 2.7f + 0.5f * SpawnFraction();
    if (CBillboard* spark_ball = SpawnSparkBall(at, alpha << 24 | 0xFFFFFFu, life, width, length, rotation, travel))
      spark_ball->m_time = -0.1 * RandomUnit();
  }
  play_upper_sounds({"ef061", "ef933"});
}

efEffect::CLightningVolt* SpawnThunderSideHit(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale, f = request.direction.x;
  const float length = RequestLength(request.param1.f);
  SpawnSideSmokeSparks(request);
  SpawnShineFlash(p, 0xC86432, 0.7f * s, 0x00C83232, 0.3, 0);
  for (int i = 0; i < 2; ++i) {
    // Two pairs of rings, the second of each pair 0.07 s behind the first, so waves start at 0,
    // 0.07, 0.15 and 0.22 s.
    const double late = 0.15 * i;
    if (CEffectModel* ring = SpawnRingWaveNoDepth(p, 0x50C86432, 1.3f * s, 0x64C83232, 1.0f, 0.4))
      ring->m_time = -late;
    if (CEffectModel* ring = SpawnRingWaveNoDepth(p, 0x50C86432, 1.3f * s, 0x64C83232, 1.0f, 0.4))
      ring->m_time = -late - 0.07;
  }
  // One bomb for each 3 units of length: 10 units give 3, at 0, 3.33 and 6.67. With a count of 0
  // the loop is skipped, and so is the division by it.
  const int bombs = ostrel::saturate_to_int32(length / 3);
  for (int j = 0; j < bombs; ++j) {
    const float u = SpawnFraction();
    const D3DXVECTOR3 at = p + D3DXVECTOR3(length * f * static_cast<float>(j) / static_cast<float>(bombs),
                                           0.2f * s * u - 0.1f * s, 0);
    auto* bomb = new efEffect::CTwinkleBom(at, 0x80C86432, 0.22f * s, 0.4, 0.2f * s);
    // Each bomb is 0.04 s later than the one before, so the bursts run outward along the bolt.
    bomb->m_time = -0.04 * j;
  }
  // Takes over the request's own time, unlike the pieces above, and lies one unit lower in z than
  // they do.
  return new efEffect::CLightningVolt(p + D3DXVECTOR3(0, 0, -1), 0.25f * s, true, request.time, f, length);
}

efEffect::CHitThrust2* SpawnIceThrust(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale, f = request.direction.x;
  // Lift 0 scatters the ice evenly round the point, unlike the stones, which are thrown upward.
  upper_chips(p, s, "ice_01", 0);
  play_upper_sounds({"ef703", "ef095"});
  SpawnThrustSparks(request);
  return new efEffect::CHitThrust2(p, D3DXVECTOR3(f, 0, 0), true, 0.5f * s);
}
