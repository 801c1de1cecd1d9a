/*
 * Creates three unrelated pictures from textured pieces. The laser makes its beam once in the
 * constructor, and its Update only adds pulses at the origin until the beam is about to close. The
 * spirit and the note are single calls that set tracks on a piece and let it run, with later parts
 * held back by negative clocks.
 */
#include "effect/skills/laser_spirit.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/combo.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning_strike.h"
#include "effect/kit/status_particles.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kLaserPi = static_cast<float>(kEffectPi);

}  // namespace

namespace efEffect {

CLaser::CLaser(const D3DXVECTOR3& origin, float heading, float length, float width, double duration)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_duration(duration),
      m_origin(origin),
      m_direction(YawDirection(heading)),
      m_length(length),
      m_width(width) {
  // The strip takes a quarter of the texture's width, and its v range grows with length over width
  // so that the pattern keeps its proportions: length 20 and width 2 give 0.25 * 10 = 2.5.
  const float rect[4] = {0.75f, 0, 1, 0.25f * length / width};
  BillboardDesc desc(0, origin, 0, length, 0xFFFFFFFF, rect);
  desc.offset[1] = 1;
  auto* beam = static_cast<CPrimitive*>(
      AddTexturedBillboard("beam_02", new CPrimitive(desc, 5, 1, m_direction, 0, duration)));
  if (!beam) return;
  beam->m_faceCamera = 1;
  LerpSizeTo(beam, 0.5f * width, length, EasePlateauLate);
  BillboardTrack& scroll = beam->m_tracks[kTrackRect];
  scroll.interpolator = VelocityFloat4;
  scroll.user.curve = EaseLinear;
  // Both v edges move at the same rate, so the picture slides along the strip without stretching.
  const float rate[4] = {0, -5, 0, -5};
  std::copy(rate, rate + 4, scroll.a);
}

bool CLaser::Update(double dt) {
  const double t = m_time;
  const double t0 = t - dt;
  // Pulses stop for the last tenth of the life: with 2 s, after 1.8 s. This tests the start of the
  // step; the check inside the loop drops the later pulses of a step that runs past the limit.
  if (t0 < 0.9 * m_duration) {
    const float w = 0.8f * m_width;
    const std::uint64_t steps = EmissionCount(t, dt, 0.05);
    for (std::uint64_t k = 0; k < steps; ++k) {
      if (t0 + 0.05 * static_cast<double>(k) > 0.9 * m_duration) break;
      const BillboardDesc desc(0, m_origin, 0, 0, 0x78C86432, nullptr);
      if (auto* ring = static_cast<CPrimitive*>(
              AddTexturedBillboard("circle_02", new CPrimitive(desc, 5, 1, m_direction, 0, 0.3)))) {
        ring->m_faceCamera = 1;
        LerpSizeTo(ring, 1.1f * w, 1.1f * w, EaseSqrtSqrt);
        FadeAlpha(ring, 0, 0.7f);
      }
      const float phi = 2 * kLaserPi * SpawnFraction();
      auto* cone = new CEffectModel(
          0.3, MakeModelDesc(m_origin, D3DXVECTOR3(0.7f * w, 4 * w, 0.7f * w), phi, 0x64C86432, 0x64C86432, {0, 0, 3, 1}),
          5);
      // On failure only the cone is dropped: the ring made above stays, and the loop goes on with
      // the next pulse.
      if (!cone->m_model.BuildCylinder(12, 1.5f, 1.0f)) {
        delete cone;
        continue;
      }
      D3DTexture* picture = nullptr;
      GetEffectTexture(&picture, "effect09");
      cone->SetTexture(picture);
      cone->m_base.color1 = WithAlpha(cone->m_base.color1, 0);
      cone->m_axis = m_direction;
      cone->m_axisMode = 1;
      SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseLinear, {w, 0, w});
      SetModelTrack(cone, kModelTrackRotation, LerpFloat, EaseLinear, {phi + kLaserPi / 20});
      SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseSquare, {0.2f}, {0.6f});
    }
  }
  return t < m_duration;
}

}  // namespace efEffect

double EaseRiseOvershoot(double t) {
  // u reaches 0.5 at t = 0.3, where both halves give 3, and is held at 1 from t = 0.6. In between,
  // t = 0.15 gives u = 0.25 and about 2.12, and t = 0.45 gives u = 0.75 and 2.5.
  const double u = std::min(5 * t / 3, 1.0);
  const double r = u < 0.5 ? 3 * std::sqrt(2 * u) : 3 - 2 * (2 * u - 1) * (2 * u - 1);
  return static_cast<float>(r);
}

void SpawnShikigami(const D3DXVECTOR3& position, float size) {
  const float s = size;
  const D3DXVECTOR3 top = position + D3DXVECTOR3(0, s, 0);
  D3DXVECTOR3 facing = top - position;
  D3DXVec3Normalize(&facing, &facing);
  const BillboardDesc desc(0, position, 0, 0, 0xFFFFFFFF, nullptr);
  if (auto* spirit = static_cast<CPrimitive*>(
          AddTexturedBillboard("shikigami", new CPrimitive(desc, 2, 1, facing, 0, 1.0)))) {
    spirit->m_faceCamera = 1;
    // Curve values above 1 carry the spirit past `top`: at the peak it is 3 sizes above the
    // position, then it settles at 1 size.
    LerpPositionTo(spirit, top, EaseRiseOvershoot);
    BillboardTrack& wobble = spirit->m_tracks[kTrackSize];
    wobble.interpolator = PopScaleVec2;
    wobble.a[0] = wobble.a[1] = 0.5f * s;
    FadeAlpha(spirit, 0, 0.9f);
  }
  auto* blue = new efEffect::CCombo(position, 0x643232C8, 0x783232C8, false, 5, s);
  // Both combos, the glow burst and the sounds wait 0.7 s, just past the 0.6 s at which the spirit
  // has settled.
  blue->m_time = -0.7;
  auto* white = new efEffect::CCombo(position, 0x32FFFFFF, 0x3CFFFFFF, true, 2, s);
  white->m_time = -0.7;
  SpawnGlowBallBurst(position, 0xC83232C8, s, 5, 0.7);
  PlaySoundEffect("ef082", 100, 0.7);
  PlaySoundEffect("ef109", 100, 0.7);
}

void SpawnMusicNote(const D3DXVECTOR3& position, int note, float size) {
  const float s = size;
  const D3DXVECTOR3 target = position + D3DXVECTOR3(0, (2 * SpawnFraction() - 1) * s, 0);
  const float s0 = (0.8f + 0.2f * SpawnFraction()) * s;
  const float s1 = (1.1f + 0.4f * SpawnFraction()) * s0;
  const float rotation = (SpawnFraction() / 5 - 0.1f) * kLaserPi;
  const auto n = static_cast<std::uint32_t>(note);
  const float c = static_cast<float>(n % 4), r = static_cast<float>(n / 4);
  // Cell edges are quarters of the sheet: note 6 has column 2 and row 1, giving 0.5, 0.25, 0.75,
  // 0.5. Notes 0 to 15 stay within it.
  const float rect[4] = {0.25f * c, 0.25f * r, 0.25f * c + 0.25f, 0.25f * r + 0.25f};
  CBillboard* glyph = AddTexturedBillboard(
      "musical01", new CBillboard(0.8, BillboardDesc(rotation, position, s0, s0, 0xFFFFFFFF, rect), 2));
  if (!glyph) return;
  LerpPositionTo(glyph, target, EaseAbsSinFull);
  LerpSizeTo(glyph, s1, s1, EaseAbsSinDouble);
  FadeAlpha(glyph, 0.1f, 0.9f);
}
