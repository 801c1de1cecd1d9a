/*
 * Builds the picture and sound of a cutting hit at a given point. The public functions choose
 * colours, proportions and sound names, and most reach the screen through the helpers above them,
 * with knife_burst as the common core of the immediate and delayed bursts. Only an immediate burst
 * or the plain slash hit creates a CKnifeSkill, which then lays its streaks over later updates.
 * The bursts and SpawnGlowBallHits make no play_knife call, so a hit that repeats them starts its
 * own sounds once.
 */
#include "effect/kit/knife_hits.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kKnifeTwoPi = static_cast<float>(2 * kEffectPi);
constexpr double kStreakPeriod = 0.04;
constexpr int kStreaks = 3;

void play_knife(std::initializer_list<const char*> names, double delay = 0) {
  for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// The rings every ring hit opens with: pale violet and white.
void knife_rings(const D3DXVECTOR3& position, float s, int inner, int outer, double delay) {
  SpawnTexturedBillboardSeries({"circle_11", inner, 0.05, delay, 0.4}, position, 2.2f * s, 0x50644BC8, 5);
  SpawnTexturedBillboardSeries({"circle_04", outer, 0.08, delay, 0.4}, position, 2.6f * s, 0x50FFFFFF, 5);
}

// The twin hit's rings: each violet ring with a grey one on the light layer.
void twin_rings(const D3DXVECTOR3& position, float s) {
  // Each ring is a series of one with its own delay, so a violet ring and its grey partner start
  // together, the pairs at 0, 0.05 and so on to 0.25 s.
  for (int i = 0; i < 6; ++i) {
    SpawnTexturedBillboardSeries({"circle_11", 1, 0, 0.05 * i, 0.4}, position, 2.2f * s, 0x50644BC8, 5);
    SpawnTexturedBillboardSeries({"circle_02", 1, 0, 0.05 * i, 0.4}, position, 2.2f * s, 0x80808080, 6);
  }
  SpawnTexturedBillboardSeries({"circle_04", 4, 0.08, 0, 0.4}, position, 2.6f * s, 0x50FFFFFF, 5);
}

// What the burst and its delayed form differ in.
struct burst_kind_t {
  std::uint32_t streak_color;
  std::uint32_t spark_color;
  // Reaches the glow, rings, streaks and sparks but not the slash, so a kind with the slash must
  // keep it at 0.
  double delay;
  bool slash;
};

// Sparks thrown from half to nine tenths of a random reach, each starting
// up to 0.2 s late (on top of the burst's delay).
void knife_sparks(const D3DXVECTOR3& position, float s, const burst_kind_t& kind) {
  for (int i = 0; i < 32; ++i) {
    // Separate statements fix the order of the random draws; as arguments of one call their order
    // would be unspecified.
    const float b_angle = kKnifeTwoPi * SpawnFraction();
    const float a_angle = kKnifeTwoPi * SpawnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(a_angle, b_angle);
    // The square root favours long reaches: at s = 1 a draw of 0.25 gives r = 0.4, and the spark
    // flies from 0.2 to 0.36. The size k below, 0.15 to 1.2, does not follow the scale.
    const float r = std::sqrt(SpawnFraction()) * s * 0.8f;
    const float k = 1.05f * SpawnFraction() + 0.15f;
    const BillboardDesc desc(0, position + d * (r * 0.5f), k / 2, k / 2, kind.spark_color, nullptr);
    CBillboard* b = AddTexturedBillboard("ball_02", new CBillboard(0.4, desc, 5));
    if (!b) continue;
    LerpPositionTo(b, position + d * (r * 0.9f), EaseLinear);
    LerpSizeTo(b, k, k, EaseSqrt);
    FadeAlpha(b, 0.1f, 0.7f);
    b->m_depthTest = 0;
    // A negative time is the wait before the spark starts: a delay of 0.15 gives a time between
    // -0.35 and -0.15. The slash form leaves the delay out.
    b->m_time = kind.slash ? RandomBetween(0, -0.2) : UniformRealDraw(-0.2, 0) - kind.delay;
  }
}

void knife_burst(const D3DXVECTOR3& position, float s, float length, float rotation, const burst_kind_t& kind) {
  SpawnGlowBurst(position, 0xC8C86432, s, kind.delay);
  SpawnTexturedBillboardSeries({"circle_30", 3, 0.05, kind.delay, 0.3}, position, 1.6f * s, 0x64C86496, 5);
  SpawnHitStreaksAlong(position, kind.streak_color, 1.4f * s, 24, 1.0f, 1.2, kind.delay);
  knife_sparks(position, s, kind);
  // The pointer is not kept because the constructor registers the effect.
  if (kind.slash) new efEffect::CKnifeSkill(position, length, AlphaFifths(kind.spark_color, 3), rotation, 1.0f);
}

// The angle turned into the range of a turn, mirrored, in radians.
float knife_angle(float angle, float mirror) {
  // Worked example: -90 becomes 270, mirrored 90, so 1.5708 radians. A mirrored 0 gives a full
  // turn, not 0.
  float a = angle < 0 ? angle + 360 : angle;
  if (mirror < 0) a = 360 - a;
  return a * 0.017453292f;
}

}  // namespace

namespace efEffect {

// EffectSpawnGroup2 is read here, once, so it must be set before the effect is created.
CKnifeSkill::CKnifeSkill(const D3DXVECTOR3& position, float length, std::uint32_t color, float rotation,
                         float width_factor)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_length(length),
      m_color(color),
      m_rotation(rotation),
      m_widthFactor(width_factor) {
  RegisterEffect(this, 1);
}

bool CKnifeSkill::Update(double dt) {
  for (std::uint64_t n = EmissionCount(m_time, dt, kStreakPeriod); n > 0; --n) {
    // A streak starts with no length and a twentieth of it as thickness: a length of 7.5 and a
    // factor of 1 give 0.375.
    const BillboardDesc desc(m_rotation, m_position, 0, m_length / 20 * m_widthFactor, m_color, nullptr);
    if (CBillboard* b = AddTexturedBillboard("ball_03", new CBillboard(0.2, desc, 5))) {
      LerpSizeTo(b, m_length, 0, EaseLinear);
      FadeAlpha(b, 0.1f, 0.7f);
      b->m_depthTest = 0;
    }
    // Counted even when no billboard was made, so the effect still ends after three tries.
    if (++m_count >= kStreaks) return false;
  }
  return true;
}

}  // namespace efEffect

void SpawnKnifeSlashHit(const D3DXVECTOR3& position, std::uint32_t color, float scale) {
  const float s = 0.8f * scale;
  SpawnTexturedBillboardSeries({"circle_11", 2, 0.05, 0, 0.4}, position, 2 * s, HalveAlpha(color), 5);
  SpawnHitStars(position, AlphaFifths(color, 4), 2 * s);
  SpawnHitStreaksToward(position, 0xC8C86432, 0.1f, s, 1.0, 0);
  // The length follows the reduced s, so at scale 1 it is 6, against 7.5 for a ring hit.
  new efEffect::CKnifeSkill(position, 7.5f * s, AlphaFifths(color, 3), -0.1f, 1.0f);
  play_knife({"ef908", "sb020"});
}

void SpawnKnifeSlashHitBlue(const D3DXVECTOR3& position, float scale) {
  SpawnKnifeSlashHit(position, 0xC86464C8, scale);
}

void SpawnKnifeBurst(const D3DXVECTOR3& position, std::uint32_t color, float scale, float length, float rotation) {
  knife_burst(position, scale, length, rotation, {HalveAlpha(color), color, 0, true});
}

void SpawnKnifeBurstDelayed(const D3DXVECTOR3& position, float scale, double delay) {
  // Length and rotation are 0 because nothing reads them without the slash.
  knife_burst(position, scale, 0, 0, {0x646464C8, 0xC86464C8, delay, false});
}

void SpawnKnifeRingHitRings(const D3DXVECTOR3& position, float scale) {
  knife_rings(position, scale, 3, 2, 0);
  play_knife({"ef909", "ef933", "ef044", "ef703"});
}

void SpawnKnifeRingHit(const D3DXVECTOR3& position, std::uint32_t color, float scale, float rotation) {
  SpawnKnifeRingHitRings(position, scale);
  SpawnKnifeBurst(position, color, scale, 7.5f * scale, rotation);
}

void SpawnKnifeRingHitAngled(const D3DXVECTOR3& position, float scale, float angle, float mirror) {
  SpawnKnifeRingHit(position, 0xC86464C8, scale, knife_angle(angle, mirror));
}

void SpawnKnifeRingHitAngledOrange(const D3DXVECTOR3& position, float scale, float angle, float mirror) {
  SpawnKnifeRingHit(position, 0xDCC85032, scale, knife_angle(angle, mirror));
}

void SpawnTwinKnifeHit(const D3DXVECTOR3& position, float scale) {
  twin_rings(position, scale);
  // Calls the burst directly, since SpawnKnifeRingHit would add its own rings and sounds each
  // time.
  for (int i = 0; i < 2; ++i) SpawnKnifeBurst(position, 0xC8643296, scale, 7.5f * scale, -1.6707964f);
  play_knife({"sb006", "ef908", "ef909", "ef933", "ef044", "ef703"});
}

void SpawnGlowBallHits(const D3DXVECTOR3& position, float scale) {
  const float s6 = 0.6f * scale;
  for (int i = 0; i < 2; ++i) {
    SpawnGlowBalls(position, 0xC8C86432, s6);
    SpawnHitRing(position, 0xF0C83232, s6, 2, 1.4f, 0);
    SpawnHitStreaksAlong(position, 0xF0C83232, 1.2f * s6, 12, 1.0f, 0.8, 0);
  }
}

void SpawnRingSparkHit(const D3DXVECTOR3& position, float scale) {
  twin_rings(position, scale);
  SpawnGlowBallHits(position, scale);
  play_knife({"sb005", "sb001", "sb006", "ef933", "ef044", "ef703"});
}
