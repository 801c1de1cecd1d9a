/*
 * Plays a whirl in two parts: the constructor sets off the one-time pieces (tubes, ring waves,
 * smoke), and each update then emits wind slashes and sparks for the time that has passed. The
 * pieces run on their own once made, so the effect keeps no pointer to them and can end first.
 * Emission goes by ticks of effect time and not by frames, which keeps the density alike at
 * different frame rates. The spawn function adds ground rings and sounds.
 */
#include "effect/kit/rotate_blow.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/rotate_hit.h"

namespace efEffect {

CRotateBlow::CRotateBlow(const D3DXVECTOR3& position, bool blue, double duration, float size, float radius)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_duration(duration),
      m_position(position),
      m_size(size),
      m_radius(radius),
      m_color(blue ? 0xC83232C8 : 0xC8C83232),
      m_blue(blue ? 1 : 0) {
  RegisterEffect(this, 1);
  const float a = size, b = radius;
  for (int i = 0; i < 2; ++i) {
    PieceTrack widen{kModelTrackScale, LerpVec3, EaseLinear, {1.2f * b, 0.15f * b, 1.2f * b}};
    // The two tubes get the same size and opposite signs of 0.3 pi, so they turn against each
    // other.
    PieceTrack twist{kModelTrackRotation, VelocityFloat, EaseLinear, {i == 0 ? 0.9424778f : -0.9424778f}};
    const PieceRecipe recipe{"effect01", 5, 0.6, {widen, twist}, true, 0, 0.35f};
    const ModelDesc desc =
        MakeModelDesc(position, D3DXVECTOR3(0, 0.15f * b, 0), 0, m_color, m_color, {0, 0.01f, 6, 1});
    CEffectModel* tube =
        BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(32, 1.2f, 0.65f); });
    if (!tube) continue;
    tube->m_base.color1 = WithAlpha(tube->m_base.color1, 255);
    tube->m_base.color2 = WithAlpha(tube->m_base.color2, 50);
  }
  const D3DXVECTOR3 ground = position + D3DXVECTOR3(0, 0.1f, 0);
  for (int i = 0; i < 2; ++i) {
    CEffectModel* wave = SpawnRingWave(ground, blue ? 0x644B4BDC : 0x64DC4B4B, 8 * a, blue ? 0x64644B96 : 0x64964B64,
                                       0.3f, 0.5);
    // A negative age is a delay: the second wave starts 0.05 s after the first.
    if (wave && i == 1) wave->m_time = -0.05;
  }
  auto* smoke = new CSmoke(position + D3DXVECTOR3(0, 0.8f * a, 0), 4 * a, 0x50DCDCDC, nullptr, 0.012, 1.0f, 0);
  smoke->m_time = 0.2;
}

bool CRotateBlow::Update(double dt) {
  const double t = m_time, tp = t - dt;
  const double d = m_duration;
  const D3DXVECTOR3 up(0, 1, 0);
  if (t != 0) {
    const std::int64_t n = TruncatedTicks(t, dt, 0.025);
    for (std::int64_t k = 0; k < n; ++k) {
      // Each slash takes its height from its own tick, not from the frame, so a long frame still
      // gives an even spiral. The height runs from 1 to 1 + 2 radii over the duration; as emission
      // stops 0.3 s early, a duration of 0.9 reaches about two thirds of that rise.
      const float f = static_cast<float>(std::clamp((tp + 0.025 * static_cast<double>(k)) / d, 0.0, 1.0));
      const std::uint32_t alpha = 100 + ostrel::Xorshift::xor128_next() % 50;
      const double life = 0.35 + 0.15 * RandomUnit();
      const float r = (0.8f + 0.9f * SpawnFraction()) * m_radius;
      const float theta = static_cast<float>(2 * kEffectPi) * SpawnFraction();
      SpawnWindSlash(m_position + D3DXVECTOR3(0, 1 + 2 * m_radius * f, 0), 1.0f, r, theta, alpha << 24 | 0xFFFFFFu,
                     &up, life);
    }
  }
  if (tp < d / 2) {
    const std::int64_t n = TruncatedTicks(t, dt, 0.01);
    for (std::int64_t k = 0; k < n; ++k) {
      const double life = 0.3 + 0.05 * RandomUnit();
      const float g = (1.6f + 0.99999988f * SpawnFraction()) * 1.6f;
      const float u = SpawnFraction();
      // Squaring favours small values, so most sparks stay near upright and long. At q = 1 a spark
      // leans 36 degrees and has 0.6 of the full length.
      const float q = u * u;
      const float length = (1 - 0.4f * q) * g * 0.7f * m_size;
      const float width = (0.002f + 0.018f * SpawnFraction()) * length;
      const std::uint32_t alpha = 160 + ostrel::Xorshift::xor128_next() % 80;
      const float lean = ((ostrel::Xorshift::xor128_next() & 1u) != 0 ? -1.0f : 1.0f) *
                         static_cast<float>(kEffectPi / 5) * q;
      const float travel = 2.7f + 0.5f * SpawnFraction();
      SpawnSparkBall(m_position, alpha << 24 | (m_blue ? 0x4641C8u : 0xC84146u), life, width, length, lean, travel);
    }
  }
  return t < d - 0.3;
}

}  // namespace efEffect

void SpawnRotateBlow(const D3DXVECTOR3& position, float scale) {
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", position, 0.4, 3.75f * scale, 0x646464C8, nullptr))
      ring->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", position, 0.4, 7.5f * scale, 0x64FFFFFF, nullptr);
  // Not stored, because the constructor registers the effect. With a scale of 3 the waves, smoke
  // and sparks use size 1, and the tubes and slashes radius 3.
  new efEffect::CRotateBlow(position, true, 0.9, scale / 3, scale);
  for (const char* name : {"ef909", "ef933", "ef044", "ef703", "ef061", "ef810"}) PlaySoundEffect(name, 100, 0);
  PlaySoundEffect("ef810", 100, 0.3);
}
