/*
 * Plays a short burst that is driven wholly by Update. The constructor stores the settings and
 * registers the effect; the first Update adds the flash and the optional sound, and each Update
 * turns elapsed time into counts of streaks, cones and rings. m_firstWaves and m_secondWaves
 * remember how many waves of each set are out, and the effect ends with the fourth wave of the
 * first set. The spawned pieces are given durations of their own.
 */
#include "effect/kit/combo.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace efEffect {

namespace {

constexpr float kComboTwoPi = static_cast<float>(2 * kEffectPi);
const D3DXVECTOR3 kComboUp(0, 1, 0);

// The alpha byte of the colour times the factor, rounded.
std::uint32_t combo_scaled_alpha(std::uint32_t argb, float factor) {
  // The cast cuts the fraction off, so the added half makes it round to nearest: 201 x 0.625 =
  // 125.625 gives 126. The factor has to stay at 1 or below for the result to fit the alpha byte;
  // the cones pass 0.8 and 0.625.
  return static_cast<std::uint32_t>(static_cast<float>(argb >> 24) * factor + 0.5f);
}

}  // namespace

// The centre is lifted 0.3 above the given position whatever the size, and the pieces are all
// placed from that raised point.
CCombo::CCombo(const D3DXVECTOR3& position, std::uint32_t color1, std::uint32_t color2, bool with_sound,
               int picture_layer, float size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position + D3DXVECTOR3(0, 0.3f, 0)),
      m_size(size),
      m_color1(color1),
      m_color2(color2),
      m_pictureLayer(picture_layer),
      m_withSound(with_sound ? 1 : 0) {
  RegisterEffect(this, 1);
}

bool CCombo::Update(double dt) {
  const float s = m_size;
  if (!m_started) {
    m_started = 1;
    // The flash replaces colour 1's own alpha with 0xFF and lasts two wave durations, 2 x 0.35 =
    // 0.7 s.
    const BillboardDesc desc(0, m_position, 2 * s, 2 * s, WithAlpha(m_color1, 0xFF), nullptr);
    if (CBillboard* flash = AddTexturedBillboard(
            "circle_02", new CPrimitive(desc, m_pictureLayer, 0, kComboUp, 0, 2 * m_waveDuration)))
      FadeAlpha(flash, 0.1f, 0.7f);
    if (m_withSound) PlaySoundEffect("ef802", 100, 0);
  }
  const std::uint64_t streaks = EmissionCount(m_time, dt, 0.02);
  for (std::uint64_t i = 0; i < streaks; ++i) SpawnStreak();

  const std::uint64_t first = EmissionCount(m_time, dt, 0.1);
  // A long step can ask for several waves at once, so the cap is tested inside the loop: a count
  // of 6 with three waves out adds one more and stops.
  for (std::uint64_t i = 0; i < first && m_firstWaves < 4; ++i) {
    SpawnTexturedPrimitive("circle_18", m_position, m_waveDuration, 1.6f * s, m_color1, m_pictureLayer);
    SpawnCone(m_color1, 0.8f, D3DXVECTOR3(0.7f * s, 4 * s, 0.7f * s), D3DXVECTOR3(s, 0, s), 3, 12, 1.5f);
    ++m_firstWaves;
  }
  const std::uint64_t second = EmissionCount(m_time, dt, 0.07);
  // Runs after the first set in the same call, so the step that brings the fourth first wave, and
  // with it the end, still adds the second waves due.
  for (std::uint64_t i = 0; i < second && m_secondWaves < 3; ++i) {
    // The flat ring of the second set keeps its depth test.
    SpawnFloorCircle(m_position, m_waveDuration, 1.248f * s, 4.16f * s, m_color2, m_pictureLayer, true);
    SpawnCone(m_color2, 0.625f, D3DXVECTOR3(0.78f * s, 2 * s, 0.78f * s), D3DXVECTOR3(2.6f * s, 0.5f * s, 2.6f * s), 4,
              24, 1.3f);
    ++m_secondWaves;
  }
  return m_firstWaves < 4;
}

void CCombo::SpawnStreak() {
  const float s = m_size;
  const float ra = SpawnFraction();
  const float a = kComboTwoPi * ra;
  const float r1 = SpawnFraction();
  // A streak starts 0.7 to 0.9 sizes from the centre and ends 1.25 times as far out and 2 to 3
  // sizes higher, so the fountain opens slightly as it rises. Each random draw has its own
  // statement, which fixes the order the numbers are taken in.
  const float q = 0.7f + 0.2f * r1;
  const float r2 = SpawnFraction();
  const float w = (0.02f + 0.04f * r2) * s;
  const float r3 = SpawnFraction();
  const float h = (0.8f + 0.8f * r3) * s;
  const float r4 = SpawnFraction();
  const auto alpha = static_cast<std::uint32_t>((0.6f + 0.4f * r4) * 255.0f + 0.5f);
  // 0.4 to 0.6 of 0.35 s, so a streak lives 0.14 to 0.21 s.
  const double duration = (0.4 + 0.2 * RandomUnit()) * m_waveDuration;
  const float r5 = SpawnFraction();
  const float c = std::cos(a), sn = std::sin(a);
  const D3DXVECTOR3 start = m_position + D3DXVECTOR3(q * s * c, 0, q * s * sn);
  const D3DXVECTOR3 end = m_position + D3DXVECTOR3(1.25f * q * s * c, (2 + r5) * s, 1.25f * q * s * sn);
  D3DXVECTOR3 along = end - start;
  D3DXVec3Normalize(&along, &along);
  const BillboardDesc desc(0, start, w, h, WithAlpha(m_color2, alpha), nullptr);
  auto* p = static_cast<CPrimitive*>(
      AddTexturedBillboard("effect06", new CPrimitive(desc, m_pictureLayer, 1, along, 0, duration)));
  if (!p) return;
  AlignStreak(p, along);
  LerpPositionTo(p, end, EaseLinear);
  FadeAlpha(p, 0.2f, 0.8f);
}

void CCombo::SpawnCone(std::uint32_t color, float alpha_factor, const D3DXVECTOR3& scale, const D3DXVECTOR3& end_scale,
                       float rect_u, std::uint32_t segments, float first_radius) {
  const float r = SpawnFraction();
  const float b = kComboTwoPi * r;
  // Both ends of the cone get the same tint here; clearing the alpha of one end further down
  // leaves a gradient along the side.
  const std::uint32_t tint = WithAlpha(color, combo_scaled_alpha(color, alpha_factor));
  const ModelDesc desc = MakeModelDesc(m_position, scale, b, tint, tint, {0, 0, rect_u, 1});
  auto* cone = new CEffectModel(m_waveDuration, desc, m_pictureLayer);
  // The model exists before its mesh does, so a failed build has to delete it here, before any
  // texture or track is set.
  if (!cone->m_model.BuildCylinder(segments, first_radius, 1.0f)) {
    delete cone;
    return;
  }
  D3DTexture* texture = nullptr;
  GetEffectTexture(&texture, "effect09");
  cone->SetTexture(texture);
  // The rim fades out: the alpha runs from 0 at the first ring.
  cone->m_base.color1 &= 0xFFFFFFu;
  SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseLinear, {end_scale.x, end_scale.y, end_scale.z});
  // Turns the cone by pi / 20, or 9 degrees, on from its random start angle.
  SetModelTrack(cone, kModelTrackRotation, LerpFloat, EaseLinear, {b + static_cast<float>(kEffectPi / 20)});
  SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseSquare, {0.2f}, {0.6f});
  cone->m_cull = 0;
}

}  // namespace efEffect
