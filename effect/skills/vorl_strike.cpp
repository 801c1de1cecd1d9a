/*
 * Runs a strike that one clock carries through a fall, a squash and a fade, and a pulse that is
 * laid out whole in a single call. SpawnVorlStrike builds the effect and then loads the model into
 * it; from there Update places the model from the elapsed time on each step, and returns false
 * when the time is up or no model is there. Smoke, rings and tubes are separate effects that run
 * on after being spawned, and a negative starting clock makes a piece begin late.
 */
#include "effect/skills/vorl_strike.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/skills/white_smoke.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kStrikePi = static_cast<float>(kEffectPi);
// Brings byte colours into the 0 to 1 range that SetRingColors is given: 135 becomes about 0.53.
constexpr float kStrikeByte = 1.0f / 255.0f;
// The field models' folder in the path table.
constexpr int kFieldModelPath = 21;

// The null centres and scaling rotation leave a plain scale, then a turn about the up axis, then
// the move, so the translation is neither scaled nor turned.
D3DXMATRIX strike_matrix(const D3DXVECTOR3& scaling, float turn, const D3DXVECTOR3& translation) {
  D3DXQUATERNION rotation;
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXQuaternionRotationAxis(&rotation, &up, turn);
  D3DXMATRIX world;
  D3DXMatrixTransformation(&world, nullptr, nullptr, &scaling, nullptr, &rotation, &translation);
  return world;
}

}  // namespace

namespace efEffect {

// The model is scaled by a seventh of the size while the smoke and rings use the size itself: 14
// gives a model scale of 2 and rings of 28. Half a turn is added to the angle.
CVorlStrike::CVorlStrike(const D3DXVECTOR3& position, float scale, float angle)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5),
      m_modelScale(scale / 7),
      m_size(scale),
      m_position(position),
      m_turn(angle + kStrikePi) {}

bool CVorlStrike::Update(double dt) {
  const double t = m_time;
  // A model that did not load ends the strike here, before its impact.
  if (!m_model.model || t >= m_drop + m_squash + m_fade) return false;
  // The fall is linear and clamped at 1, so the model stays on the position after landing. At t =
  // 0.25 it is halfway, 12.5 above.
  const float f = static_cast<float>(std::min(t / m_drop, 1.0));
  const D3DXVECTOR3 at(m_position.x, m_position.y + (1 - f) * m_height, m_position.z);
  const float m = m_modelScale;
  D3DXVECTOR3 scaling(m, m, m);
  // Only the first 0.35 s of the squash phase deforms the model. The sine goes from 0 to 1 and
  // back, so the shape starts and ends undistorted; at its peak the model is twice as wide and
  // half as high.
  if (t >= m_drop && t < m_drop + 0.7 * m_squash) {
    const float g = kStrikePi * static_cast<float>((t - m_drop) / (0.7 * m_squash));
    const float sg = std::sin(g);
    scaling = D3DXVECTOR3(m * (1 + sg), m * (1 - 0.5f * sg), m * (1 + sg));
  }
  PlaceFieldModel(m_model, strike_matrix(scaling, m_turn, at));
  if (t >= m_drop + m_squash)
    SetFieldModelAlpha(m_model, static_cast<float>(1 - (t - m_drop - m_squash) / m_fade));
  // The impact comes once, in the update that reaches the landing.
  if (t >= m_drop && !m_landed) {
    // The time test stays true for the rest of the strike, so this flag alone keeps the impact
    // from repeating on every later step.
    m_landed = true;
    SpawnWhiteSmokeCloud(m_position, 0.7f * m_size);
    SpawnWhiteSmokeCloud(m_position, 0.7f * m_size);
    SpawnRingWave(m_position, 0x506464C8, 2 * m_size, 0x64C85032, 1.0f, 0.7);
    if (CEffectModel* late = SpawnRingWave(m_position, 0x506464C8, 2 * m_size, 0x64C85032, 1.0f, 0.7))
      late->m_time = -0.07;
    for (const char* name : {"ef060", "ef061", "ef803"}) PlaySoundEffect(name, 100, 0);
  }
  return true;
}

}  // namespace efEffect

efEffect::CVorlStrike* SpawnVorlStrike(const D3DXVECTOR3& position, float scale, float angle) {
  // The strike is returned even when its model fails to load; its first Update then ends it.
  auto* strike = new efEffect::CVorlStrike(position, scale, angle);
  if (LoadEffectFieldModel(strike->m_model, "effect\\obj033", kFieldModelPath, true)) {
    const D3DXVECTOR3 above(position.x, position.y + strike->m_height, position.z);
    D3DXMATRIX hidden;
    const D3DXVECTOR3 none(0, 0, 0);
    D3DXMatrixTransformation(&hidden, nullptr, nullptr, &none, nullptr, nullptr, &above);
    PlaceFieldModel(strike->m_model, hidden);
  }
  PlaySoundEffect("ef70z", 100, 0);
  return strike;
}

void SpawnShockPulse(const D3DXVECTOR3& position, float size) {
  const float s = size;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 3; ++j) {
      // Start delays: 0, 0.05 and 0.10 s for the first wave, 0.20, 0.25 and 0.30 s for the second.
      const double e = 0.05 * j + 0.2 * k;
      const float turn = 2 * kStrikePi * SpawnFraction();
      auto* tube = new CEffectModel(
          0.4, MakeModelDesc(position, D3DXVECTOR3(0, 1.6f * s, 0), turn, 0x3287CDEB, 0x3287CDEB, {0, 0, 3, 0.8f}), 5);
      if (tube->m_model.BuildCylinder(16, 1.0f, 1.0f)) {
        D3DTexture* picture = nullptr;
        GetEffectTexture(&picture, "effect01");
        tube->SetTexture(picture);
        // The tube starts with no width at 1.6 times the size in height, and spreads while it
        // sinks to 0.2.
        SetModelTrack(tube, kModelTrackScale, LerpVec3, EaseLinear, {0.4f * s, 0.2f * s, 0.4f * s});
        SetModelTrack(tube, kModelTrackRect, LerpFloat4, EaseSqrt, {0, 0, 1, 1});
        SetModelTrack(tube, kModelTrackAlpha, FadeInOut, EaseLinear, {0.3f}, {0.6f});
        tube->m_model.SetRingColors(135 * kStrikeByte, 205 * kStrikeByte, 235 * kStrikeByte, 0, 200 * kStrikeByte, 80 * kStrikeByte, 50 * kStrikeByte, 0,
                                    EaseLinear);
        tube->m_base.color1 = WithAlpha(tube->m_base.color1, 50);
        tube->m_base.color2 = WithAlpha(tube->m_base.color2, 100);
        tube->m_axis = D3DXVECTOR3(0, 1, 0);
        tube->m_axisMode = 1;
        tube->m_time = -e;
      } else {
        delete tube;
      }
      const BillboardDesc desc(0, position, 0, 0, 0x64C89664, nullptr);
      auto* ring = static_cast<CPrimitive*>(
          AddTexturedBillboard("Circle_11", new CPrimitive(desc, 5, 1, D3DXVECTOR3(0, 1, 0), 0, 0.29)));
      // The tube is already set up here, so a missing ring skips only its own settings.
      if (!ring) continue;
      LerpSizeTo(ring, 0.5f * s, 0.5f * s, EaseSqrt);
      FadeAlpha(ring, 0.2f, 0.3f);
      ring->m_time = -e;
    }
  }
  SpawnRingWave(position, 0x506464C8, 1.5f * s, 0x64C85032, 1.0f, 0.7);
  if (CEffectModel* late = SpawnRingWave(position, 0x506464C8, 1.5f * s, 0x64C85032, 1.0f, 0.7)) late->m_time = -0.07;
  for (int i = 0; i < 2; ++i) {
    auto* dust = new efEffect::CSmoke(D3DXVECTOR3(position.x, position.y + 0.0625f * s, position.z), 0.5f * s,
                                      0x78F0F0F0, nullptr, 0.012, 1.0f, 0);
    dust->m_time = 0.2;
  }
  for (const char* name : {"se910", "ef060", "ef073"}) PlaySoundEffect(name, 100, 0);
}
