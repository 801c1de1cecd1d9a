/*
 * Plays a timed sequence around one point: dark glows drawn inwards, turning streaks, closing
 * rings, a burst and a fade to black. Update drives it all from a clock it advances itself,
 * comparing the previous and current time to fire each moment once. The parts are tested in time
 * order and return early, and sizes are multiplied by m_k, a tenth of the scale.
 */
#include "effect/skills/last_curse.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_fade.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kCursePi = static_cast<float>(kEffectPi);
// 20 and 80 of 255 are the 0x14 and 0x50 of the colour 0x141450 used for the pieces, so the ring's
// own colours match them.
constexpr float kNavy = 20.0f / 255.0f;
constexpr float kNavyBlue = 80.0f / 255.0f;

CBillboard* dark_piece(const char* texture, const D3DXVECTOR3& at, float w, float h, std::uint32_t color,
                       double life) {
  CBillboard* b = AddTexturedBillboard(texture, new CBillboard(life, BillboardDesc(0, at, w, h, color, nullptr), 2));
  // Null passes through to the callers, which test the result before adding tracks.
  if (b) b->m_depthTest = 0;
  return b;
}

}  // namespace

namespace efEffect {

CLastCurse::CLastCurse(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5), m_position(position), m_k(scale / 10) {}

bool CLastCurse::Update(double dt) {
  // The clock runs at double speed: the table has added the step once.
  m_time += dt;
  const double t = m_time;
  // The time of the previous update, as it was (not t less the steps, which
  // can round past a moment and lose it).
  const double t0 = m_previous;
  m_previous = t;
  // The step on the doubled clock, which the emission counts need to agree with t. Starting from
  // zero, the 3.0 mark comes after 1.5 s of dt.
  const double step = 2 * dt;
  const D3DXVECTOR3& p = m_position;
  const float k = m_k;
  auto reaches = [&](double x) { return t >= x && t0 < x; };
  // Tested on the previous time, so the update that passes 3.0 still takes this branch.
  if (t0 < 3.0) {
    for (std::uint64_t n = EmissionCount(t, step, 0.03); n > 0; --n) {
      const double life = 0.8 + 0.2 * RandomUnit();
      const float s = (1.8f + 1.8f * SpawnFraction()) * k;
      const float r = (10 + 5 * SpawnFraction()) * k;
      const float b = 2 * kCursePi * SpawnFraction();
      const float a = 2 * kCursePi * SpawnFraction();
      if (CBillboard* glow = dark_piece("ball_02", p + r * DirectionFromAngles(a, b), s, s, 0xC8141450, life)) {
        LerpPositionTo(glow, p, EaseSquare);
        FadeAlpha(glow, 0.2f, 0.9f);
      }
    }
    if (m_phase == 0) {
      if (reaches(0.5))
        for (int i = 0; i < 2; ++i)
          if (CBillboard* core = dark_piece("ball_03", p, 0, 0, 0xFF141450, 4.2)) {
            const float g = (i == 0 ? 5 : 10) * k;
            LerpSizeTo(core, g, g, EaseSqrt);
            FadeAlpha(core, 0.4f, 0.9f);
          }
      if (reaches(1.0)) m_phase = 1;
    }
    // A separate test and not an else, so the update that reaches 1.0 can already make streaks.
    if (m_phase == 1) {
      // The growth is added to k, not multiplied by it: with k = 1 the base size goes from 2.5 at
      // t = 1 to about 3.33 at t = 3.
      const float big_k = 2.5f * (static_cast<float>((t - 1) / 6) + k);
      // Doubled so that the alternating flag passed below takes both values equally often.
      const std::uint64_t count = 2 * EmissionCount(t, step, 0.3);
      for (std::uint64_t j = 0; j < count; ++j) {
        const double life = 1.0 + 0.3 * RandomUnit();
        const float s = (0.9f + 0.2f * SpawnFraction()) * big_k;
        SpawnTurningStreak(D3DXVECTOR3(p.x, p.y - 2 * k, p.z), life, s, 0xC8141450, j % 2 == 0);
      }
    }
    if (reaches(1.0) || reaches(2.0)) PlaySoundEffect("ef104", 100, 0);
    return true;
  }
  // Makes one ring per update, even when a step passes two of the moments. The ring closes from 40
  // k to nothing, and the sound plays whether or not the mesh could be built.
  if (reaches(3.8) || reaches(3.9) || reaches(4.0)) {
    auto* ring = new CEffectModel(
        0.5, MakeModelDesc(p, D3DXVECTOR3(40 * k, 0, 40 * k), 0, 0xFF141450, 0x00141450, {0, 0, 8, 1}), 2);
    if (ring->m_model.BuildCylinder(32, 0.3f, 1.0f)) {
      D3DXVECTOR3 zero(0, 0, 0);
      D3DTexture* picture = nullptr;
      GetEffectTexture(&picture, "effect06");
      ring->SetTexture(picture);
      SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseSquare, {zero.x, zero.y, zero.z});
      SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseLinear, {0.3f}, {1.0f});
      ring->m_model.SetRingColors(kNavy, kNavy, kNavyBlue, 1, kNavy, kNavy, kNavyBlue, 0, EaseLinear);
      ring->m_faceCamera = 1;
      ring->m_depthTest = 0;
    } else {
      delete ring;
    }
    PlaySoundEffect("ef082", 100, 0);
    return true;
  }
  if (reaches(4.5)) {
    // Both streaks keep their width of 120 k while their height shrinks to 0, so they thin out
    // into a line.
    for (int i = 0; i < 2; ++i)
      if (CBillboard* streak = dark_piece("ball_02", p, 120 * k, (i == 0 ? 1.0f : 4.0f) * k, 0xFF141450, 2.0))
        LerpSizeTo(streak, 120 * k, 0, EaseLinear);
    if (CBillboard* glow = dark_piece("ball_03", p, 15 * k, 15 * k, 0xFF141450, 2.0)) FadeAlpha(glow, 0, 0.2f);
    if (CBillboard* glow = dark_piece("ball_03", p, 30 * k, 30 * k, 0xFF141450, 2.0))
      LerpSizeTo(glow, 36 * k, 0, EaseLinear);
    SpawnTexturedBillboard("circle_17", p, 0.6, 60 * k, 0xC8141450, 2);
    SpawnTexturedBillboard("ring00", p, 2.0, 50 * k, 0x64000000, 2);
    new CExplode(D3DXVECTOR3(p.x, p.y + 5 * k, p.z), 40 * k, false, 0xFF141450, 1, true, 3.0, 10 * k, 0);
    for (const char* name : {"ef929", "ef078", "ef079"}) PlaySoundEffect(name, 100, 0);
    return true;
  }
  if (reaches(5.5)) {
    SpawnScreenFade(0xFF000000, 1.5, 0.333, 0.666);
    return true;
  }
  // Ends 1.0 after the fade's moment on the doubled clock, which is 0.5 s of dt.
  return t < 6.5;
}

}  // namespace efEffect
