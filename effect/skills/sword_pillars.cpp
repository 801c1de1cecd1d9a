/*
 * Assembles sword finishers from pillars, ground discs, smoke, bolts and spirals. Two effect
 * classes emit over time: CSwordSkill04 counts cones and stops at the sixth, and CSwordSkill05
 * counts steps along a spiral and stops at its lifetime. Both ask EmissionCount how many pieces
 * are due in a step, so a long frame can make several at once. The free functions create their
 * pieces in one call and spread them in time through negative start times.
 */
#include "effect/skills/sword_pillars.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/fire_storm.h"
#include "effect/kit/lightning.h"
#include "effect/kit/rising_smoke.h"
#include "effect/kit/thrust_hit.h"
#include "effect/skills/lightning_pillars.h"
#include "effect/skills/rotate_attack.h"
#include "effect/kit/rotate_blow.h"
#include "effect/skills/skill_hit10.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSwordPi = static_cast<float>(kEffectPi);
const D3DXVECTOR3 kSwordPillarUp(0, 1, 0);

void sword_sounds(std::initializer_list<const char*> names) {
  for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// Two "circle_11" discs 0.08 s apart and a "circle_04" disc twice their size.
void ground_discs(const D3DXVECTOR3& p, float size, std::uint32_t color) {
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* disc = SpawnTexturedPrimitiveSqrt("circle_11", p, 0.4, size, color, nullptr))
      disc->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", p, 0.4, 2 * size, 0x64FFFFFF, nullptr);
}

// Places one puff on a random spot of a narrow band around p. With fractions from 0 to 1, w runs
// from 0.32 to 0.4 times s and q from half of w to the whole of it, so the centre itself stays
// free. A delay becomes a negative start time.
void red_stretch_smoke(const D3DXVECTOR3& p, float s, float rise, double delay) {
  const float w = (0.4f + 0.09999999f * SpawnFraction()) * 0.8f * s;
  const float a = 2 * kSwordPi * SpawnFraction();
  const float q = (w / 2) * (1 + SpawnFraction());
  CBillboard* puff =
      SpawnStretchSmoke(p + D3DXVECTOR3(q * std::cos(a), 0, q * std::sin(a)), 0x64C83232, 0.4, w / 3, rise, 10);
  if (puff && delay != 0) puff->m_time = -delay;
}

}  // namespace

namespace efEffect {

CSwordSkill04::CSwordSkill04(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_position(position), m_scale(scale) {
  const float s = scale;
  // The scale must not be zero, as it divides here. The pillar is 40 high and the texture
  // rectangle 20 / s tall, so the picture repeats every 2 * s units: at s = 4 it spans 5 repeats
  // of 8 units.
  const float rect[4] = {0.25f, 0, 0.5f, 20 / s};
  BillboardDesc desc(0, position, 0, 40, 0xA0FFFFFF, rect);
  desc.offset[1] = 1;
  // The downcast holds because the object handed in is a CPrimitive, and a null result stays null
  // through it.
  if (auto* pillar = static_cast<CPrimitive*>(
          AddTexturedBillboard("beam_02", new CPrimitive(desc, 5, 0, kSwordPillarUp, 0, 1.0)))) {
    pillar->m_faceCamera = 1;
    LerpSizeTo(pillar, 0.25f * s, 40, EasePlateau);
    BillboardTrack& scroll = pillar->m_tracks[kTrackRect];
    scroll.interpolator = VelocityFloat4;
    scroll.user.curve = EaseLinear;
    // Both vertical edges of the rectangle get the same speed, so the texture slides along the
    // pillar without being stretched.
    scroll.a[1] = scroll.a[3] = -5;
  }
  for (int i = 0; i < 3; ++i) {
    const BillboardDesc glow_desc(0, position, 0, 0, 0xA0C85032, nullptr);
    auto* glow = static_cast<CPrimitive*>(
        AddTexturedBillboard("ball_02", new CPrimitive(glow_desc, 5, 0, kSwordPillarUp, 0, 1.0)));
    if (!glow) continue;
    // The three glows share one centre and grow to s, 1.2 * s and 1.44 * s.
    const float w = s * std::pow(1.2f, static_cast<float>(i));
    LerpSizeTo(glow, w, w, EasePlateau);
  }
  sword_sounds({"ef909", "ef077", "ef933", "ef931", "ef803", "ef063", "ef064", "ef072"});
}

bool CSwordSkill04::Update(double dt) {
  const double t = m_time;
  const float s = m_scale;
  for (std::uint64_t n = EmissionCount(t, dt, 0.1); n > 0; --n) {
    // The start angle is kept because the rotation track below ends at a + pi / 10, a turn of 18
    // degrees from wherever the cone began.
    const float a = 2 * kSwordPi * SpawnFraction();
    auto* cone = new CEffectModel(
        0.4, MakeModelDesc(m_position, D3DXVECTOR3(0.3f * s, 1.2f * s, 0.3f * s), a, 0x78C85032, 0x78C85032,
                           {0, 0, 2, 1}),
        5);
    if (cone->m_model.BuildCylinder(12, 1.5f, 1.0f)) {
      D3DTexture* picture = nullptr;
      GetEffectTexture(&picture, "effect09");
      cone->SetTexture(picture);
      cone->m_base.color1 = WithAlpha(cone->m_base.color1, 0);
      // The cone starts narrow and tall, at 0.3 by 1.2 times s, and ends wide and low, at 1 by
      // 0.3.
      SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseLinear, {s, 0.3f * s, s});
      SetModelTrack(cone, kModelTrackRotation, LerpFloat, EaseLinear, {a + kSwordPi / 10});
      SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseLinear, {0.2f}, {0.8f});
      cone->m_cull = 0;
    } else {
      delete cone;
    }
    // A cone whose mesh failed counts as well, so the effect still ends on time. Returning here
    // skips the smoke of this last step.
    if (++m_cones >= 6) return false;
  }
  for (std::uint64_t n = EmissionCount(t, dt, 0.01); n > 0; --n) red_stretch_smoke(m_position, s, 4 * s, 0);
  return true;
}

CSwordSkill05::CSwordSkill05(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_position(position), m_scale(scale), m_puffSize(0.2f * scale) {}

bool CSwordSkill05::Update(double dt) {
  // With the default spin of 2 the interval is 0.005 s, which makes 200 steps in the lifetime of
  // one second. The check below keeps a zero interval away from EmissionCount.
  const double p = 0.01 / m_spin;
  if (p != 0) {
    for (std::uint64_t n = EmissionCount(m_time, dt, p); n > 0; --n) {
      // Progress comes from the step counter and not from the clock, so several puffs due in one
      // frame still land on separate points of the spiral. Step 50 gives k = 0.25, a radius of
      // 0.625 times the scale and an angle of pi, half a turn.
      const double k = m_steps * p / m_lifetime;
      const float r = static_cast<float>(0.5 + 0.5 * k) * m_scale;
      const float a = static_cast<float>(2 * kEffectPi * m_spin * k);
      const D3DXVECTOR3 arm(r * std::sin(a), 0, r * std::cos(a));
      // The same arm is added and subtracted, which keeps the two spirals exactly opposite.
      SpawnRisingSmoke(m_position + arm, 0xC8C85032, 0.5, m_puffSize, 0, 5.0f, 5, false);
      SpawnRisingSmoke(m_position - arm, 0xC8C85032, 0.5, m_puffSize, 0, 5.0f, 5, false);
      ++m_steps;
    }
  }
  return m_time < m_lifetime;
}

}  // namespace efEffect

void SpawnSwordSkill05(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  SpawnSkillHit10Rings(position, s);
  new efEffect::CRotateAttack(position, 0xC8C83232, 0xC8C84132, 0xC8C83232, 1.3, s / 3, s);
  new efEffect::CSwordSkill05(position, s);
  // The rings are all made now but start 0.2 s apart, the sixth one second after the first.
  for (int i = 0; i < 6; ++i)
    if (CEffectModel* ring = SpawnRingWave(position, 0x64969632, 4 * s, 0x64C83232, 1.0f, 0.5)) ring->m_time = -0.2 * i;
  sword_sounds({"ef060", "ef073", "ef704", "ef810"});
  PlaySoundEffect("ef810", 100, 0.3);
  PlaySoundEffect("ef810", 100, 0.6);
  sword_sounds({"ef933", "ef063", "ef064", "ef072"});
}

void SpawnSwordSkill05Smoked(const D3DXVECTOR3& position, float scale) {
  // All hundred puffs are created at once, with delays from 0 to 0.99 s, so the smoke runs for
  // about as long as the spiral does.
  for (int i = 0; i < 100; ++i) red_stretch_smoke(position, scale, 2 * scale, 0.01 * i);
  SpawnTintedThrustSparks(position, 0, scale);
  SpawnSwordSkill05(position, scale);
  PlaySoundEffect("ef077", 100, 0);
}

void SpawnSkillHit10Smoke(const D3DXVECTOR3& position, float scale) {
  SpawnSkillHit10(position, scale, 0);
  for (int i = 0; i < 2; ++i) {
    auto* smoke =
        new efEffect::CSmoke(position + D3DXVECTOR3(0, scale / 8, 0), scale, 0x50F0F0F0, nullptr, 0.012, 1.0f, 0);
    // A positive start time skips the first 0.2 s of the smoke's course.
    smoke->m_time = 0.2;
  }
}

void SpawnThunderSlash(const D3DXVECTOR3& position, float scale) {
  const D3DXVECTOR3& p = position;
  const float s = scale;
  ground_discs(p, 2 * s, 0x646464C8);
  new efEffect::CRotateAttack(p, 0xC83232C8, 0xC83241C8, 0xC83232C8, 1.3, s / 3, s);
  SpawnThunderBall(p, 0.9f * s, 0.7f, 1.5, true);
  for (int i = 0; i < 30; ++i) {
    const double life = 0.2 + 0.14999999 * SpawnFraction();
    const float step = (0.1f + 0.1f * SpawnFraction()) * s;
    const float width = (0.03f + 0.03f * SpawnFraction()) * s;
    const float b = 2 * kSwordPi * SpawnFraction();
    const float a = 2 * kSwordPi * SpawnFraction();
    // The bolt ends at 2 * s from the centre in a random direction.
    const D3DXVECTOR3 end = p + 2 * s * DirectionFromAngles(a, b);
    const float b2 = 2 * kSwordPi * SpawnFraction();
    const float a2 = 2 * kSwordPi * SpawnFraction();
    // The sideways push of the bend lies between s / 4 and s / 3. It is applied at the midpoint in
    // a second, unrelated direction, so bolts curve differently.
    const float k = s / 3 + SpawnFraction() * (s / 4 - s / 3);
    const D3DXVECTOR3 bend = (p + end) / 2 + k * DirectionFromAngles(a2, b2);
    CLightningRun* bolt = SpawnLightningRun("thunder_00", p, bend, end, width, step, 20, life, 0.4f);
    bolt->m_depthTest = 0;
    // Random delays of up to 0.8 s spread the thirty bolts over the slash instead of showing them
    // together.
    bolt->m_time = -0.8 * RandomUnit();
  }
  sword_sounds({"ef060", "ef073", "ef704", "ef810"});
  PlaySoundEffect("ef810", 100, 0.3);
  PlaySoundEffect("ef810", 100, 0.6);
  sword_sounds({"ef933", "ef153", "ef930b"});
}

void SpawnFlamePillar(const D3DXVECTOR3& position, float scale) {
  const D3DXVECTOR3& p = position;
  const float s = scale;
  ground_discs(p, 3.75f * s, 0x64C86432);
  new efEffect::CRotateBlow(p, false, 0.9, s / 3, s);
  for (int i = 0; i < 40; ++i) {
    const float a = 2 * kSwordPi * SpawnFraction();
    // Written as start plus fraction times difference: the embers stand between 0.5 and 1 times s
    // from the centre.
    const float rho = s + SpawnFraction() * (0.5f * s - s);
    const D3DXVECTOR3 q = p + D3DXVECTOR3(rho * std::cos(a), 0, rho * std::sin(a));
    const BillboardDesc desc(0, q, 0.03f * s, 0.25f * s, 0xC8C83232, nullptr);
    auto* ember =
        static_cast<CPrimitive*>(AddTexturedBillboard("ball_03", new CPrimitive(desc, 5, 0, kSwordPillarUp, 0, 0.5)));
    if (!ember) continue;
    LerpSizeTo(ember, 0.03f * s, 0.5f * s, EaseLinear);
    // An ember climbs 6 * s within its life of 0.5 s.
    LerpPositionTo(ember, q + D3DXVECTOR3(0, 6 * s, 0), EaseLinear);
    FadeAlpha(ember, 0.2f, 0.7f);
    ember->m_depthTest = 0;
    AlignStreak(ember, kSwordPillarUp);
    ember->m_time = -0.8 * RandomUnit();
  }
  for (int i = 0; i < 40; ++i) {
    const double life = 0.3 + 0.15 * RandomUnit();
    const float w = (0.02f + 0.04f * SpawnFraction()) * 0.5f * s;
    const float h = (0.8f + 0.8f * SpawnFraction()) * 0.5f * s;
    const float a = 2 * kSwordPi * SpawnFraction();
    // The flames stand between 0.7 and 1.4 times s, so their band overlaps that of the embers and
    // reaches further out.
    const float rho = 1.4f * s + SpawnFraction() * (0.7f * s - 1.4f * s);
    const D3DXVECTOR3 q = p + D3DXVECTOR3(rho * std::cos(a), 0, rho * std::sin(a));
    // The cap keeps the rounded value within one byte: 0.6 gives 153 and 1.0 gives 255.
    const float alpha = std::min(1.0f, 0.6f + 0.39999998f * SpawnFraction());
    const auto byte = static_cast<std::uint32_t>(std::lround(alpha * 255));
    const BillboardDesc desc(0, q, w, h, WithAlpha(0xC85032, byte), nullptr);
    auto* flame =
        static_cast<CPrimitive*>(AddTexturedBillboard("effect06", new CPrimitive(desc, 5, 0, kSwordPillarUp, 0, life)));
    if (!flame) continue;
    // The climb differs per flame, from 3 to 4.5 times s, over a life of 0.3 to 0.45 s.
    LerpPositionTo(flame, q + D3DXVECTOR3(0, (3 + 1.5f * SpawnFraction()) * s, 0), EaseLinear);
    FadeAlpha(flame, 0.2f, 0.8f);
    AlignStreak(flame, kSwordPillarUp);
    flame->m_time = -0.8 * RandomUnit();
  }
  sword_sounds({"ef909", "ef933", "ef044", "ef703", "ef061", "ef810"});
  PlaySoundEffect("ef810", 100, 0.3);
  sword_sounds({"ef931", "ef077"});
}
