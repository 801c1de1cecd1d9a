/*
 * Builds a ground strike from three running bolts that are seen and one billboard that only
 * measures the screen area they cover. That billboard's life is the effect's life: the constructor
 * gives it the bolts' duration, each update advances it by hand, and the effect ends when it does.
 * A strike made from a request first spawns a flash and eight fanned bolts, which run on their
 * own.
 */
#include "effect/kit/lightning_strike.h"

#include <cmath>

#include "base/float_cast.h"
#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/kit/proxy_rects.h"

namespace {

constexpr float kStrikePi = static_cast<float>(kEffectPi);

}  // namespace

double EaseRiseHalfHold(double t) {
  // The fall fills the last 0.15 of the life, so 0.925 gives 0.5. Past 1 the result turns
  // negative, so t must stay within 0 to 1.
  if (t < 0.5) return static_cast<float>(2 * t);
  if (t <= 0.85) return 1.0;
  return static_cast<float>((1 - t) / 0.15);
}

double EasePlateauLate(double t) {
  if (t < 0.05) return static_cast<float>(t / 0.05);
  if (t <= 0.9) return 1.0;
  return static_cast<float>((1 - t) / 0.1);
}

namespace efEffect {

CLightningVolt::CLightningVolt(const D3DXVECTOR3& position, float width, bool register_now, double start_time,
                               float heading, float length)
    : CEffect(5, 1, 1, start_time, register_now ? 5 : 0) {
  const float a = heading, l = length, w = width;
  const D3DXVECTOR3 end = position + l * D3DXVECTOR3(std::sin(a), 0, std::cos(a));
  const D3DXVECTOR3 middle = (position + end) / 2;
  // Each unit of length takes 0.02 s, so the streak covers 20 units in 0.4 s and moves equally
  // fast at any length.
  const double duration = l * 0.02;
  BillboardDesc desc(0, position, 0, w / 2, 0xFFFFFFFF, nullptr);
  desc.offset[0] = -a;
  m_streak = new CBillboard(duration, desc, 5);
  LerpPositionTo(m_streak, end, EaseLinear);
  LerpSizeTo(m_streak, l / 2, w / 2, EaseRiseHalfHold);
  LerpOffsetTo(m_streak, a, 0, EaseLinear);
  const int segments = ostrel::saturate_to_int32(l) / 2;
  for (int k = 0; k < 3; ++k)
    SpawnLightningRun("thunder_04", position, middle, end, (k == 0 ? 0.35f : 0.15f) * w, 0.9f * w, segments, duration,
                      l * 0.1f);
  PlaySoundEffect("ef153", 100, 0);
  PlaySoundEffect("ef931", 100, 0);
}

CLightningVolt::~CLightningVolt() { delete m_streak; }

bool CLightningVolt::Update(double dt) { return LightningVoltUpdate(*this, m_streak, dt); }

void CLightningVolt::AddScreenRects(std::vector<EffectScreenRect>& rects) { StrikeScreenRects(m_streak, rects); }

}  // namespace efEffect

bool LightningVoltUpdate(const CEffect& effect, CBillboard* billboard, double dt) {
  if (!billboard) return false;
  const double step = (effect.m_updateMask & EffectUpdateMask) ? dt : 0.0;
  // No batcher advances this billboard, so its clock is moved here, before its own update gets the
  // same step.
  billboard->m_time += step;
  return billboard->Update(step);
}

efEffect::CLightningVolt* SpawnLightningStrike(const EffectRequest& request, bool register_now) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale;
  SpawnShineFlash(p, 0xC86432, 3 * s, 0x00C83232, 0.5, 0);
  // The half turn added here and the negative r below cancel out: at heading 0 the fan opens
  // towards +z, the way the strike runs.
  const float t = request.direction.x + kStrikePi;
  for (int k = 1; k <= 4; ++k) {
    const float f = static_cast<float>(k) * kStrikePi / 8;
    for (float g : {-1.0f, 1.0f}) {
      const D3DXVECTOR3 v(g * std::sin(f), 0, 1.7f * std::cos(f));
      const D3DXVECTOR3 turned(v.x * std::cos(t) + v.z * std::sin(t), 0, v.z * std::cos(t) - v.x * std::sin(t));
      const float u = SpawnFraction();
      const float r = -(4 + 2 * u);
      CLightningRun* run = SpawnLightningRun("thunder_04", p, p + r * turned / 2, p + r * turned, 0.2f * s, 0.8f * s,
                                             ostrel::saturate_to_int32(3 * s), 0.3, 0.7f * s);
      run->m_depthTest = 0;
      // Each wider pair starts 0.02 s after the one before, so the fan opens from the heading
      // outwards and the sideways pair comes 0.06 s late.
      run->m_time = -0.02 * (k - 1);
    }
  }
  return new efEffect::CLightningVolt(p, s, register_now, request.time, request.direction.x,
                                      RequestLength(request.param1.f));
}
