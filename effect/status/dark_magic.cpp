/*
 * Gathers purple and white light at a point and then collapses it into black holes. The CDarkMagic
 * constructor creates the whole gathering at once, staggering the pieces with negative clocks;
 * Update merely waits for the duration, and Collapse adds the ring, the holes and the closing
 * sounds. The billboards run on their own once made, so the effect keeps only the values that
 * Collapse needs later.
 */
#include "effect/status/dark_magic.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/black_hole.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kDarkTwoPi = static_cast<float>(2 * kEffectPi);
constexpr std::uint32_t kDarkPurple = 0xB4643296;
constexpr std::uint32_t kDarkWhite = 0xF0F0F0F0;

// A piece of the spell drawn over everything, `delay` seconds late.
CBillboard* gathering_piece(const char* texture, int layer, const D3DXVECTOR3& at, float size, std::uint32_t color,
                            double life, double delay) {
  // Returns null when no billboard was made; callers skip that piece and carry on with the rest.
  const BillboardDesc desc(0, at, size, size, color, nullptr);
  CBillboard* b = AddTexturedBillboard(texture, new CBillboard(life, desc, layer));
  if (!b) return nullptr;
  b->m_depthTest = 0;
  b->m_time = -delay;
  return b;
}

}  // namespace

namespace efEffect {

CDarkMagic::CDarkMagic(const D3DXVECTOR3& centre, bool extra_sounds, int burst_count, double duration, float size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_duration(duration),
      m_centre(centre),
      m_size(size),
      m_extraSounds(extra_sounds),
      m_burstCount(burst_count) {
  RegisterEffect(this, 1);
  const double d = duration;
  const float s = size;
  // The glows start 0.3 d late but live for d, so they overlap the collapse: with d = 2 they run
  // from 0.6 to 2.6 s while Collapse comes at 2.
  for (int i = 0; i < 4; ++i) {
    const bool purple = i % 2 == 0;
    CBillboard* glow = gathering_piece(purple ? "ball_05" : "ball_03", purple ? 5 : 6, centre, 0,
                                       purple ? kDarkPurple : kDarkWhite, d, 0.3 * d);
    if (!glow) continue;
    const float grown = (purple ? 0.4f : 0.5f) * s;
    LerpSizeTo(glow, grown, grown, EaseSqrt);
    FadeAlpha(glow, 0.1f, 0.9f);
  }
  // Motes start s/2 to s away and set off one after another: the last, i = 59, waits 0.7 * 59/60,
  // about 0.69 of the duration. Purple and white alternate, on layers 5 and 6.
  for (int i = 0; i < 60; ++i) {
    const float g = (0.1f - 0.05f * SpawnFraction()) * s;
    const float elevation = kDarkTwoPi * SpawnFraction();
    const float azimuth = kDarkTwoPi * SpawnFraction();
    const D3DXVECTOR3 from = centre + DirectionFromAngles(azimuth, elevation) * (s * (0.5f + 0.5f * SpawnFraction()));
    const bool purple = i % 2 == 0;
    CBillboard* mote = gathering_piece(purple ? "ball_05" : "ball_03", purple ? 5 : 6, from, g,
                                       purple ? 0xC8643296 : kDarkWhite, d, 0.7 * d * i / 60);
    if (!mote) continue;
    LerpPositionTo(mote, centre, EaseLinear);
    FadeAlpha(mote, 0.2f, 0.9f);
  }
  PlaySoundEffect("ef075", 90, 0);
  PlaySoundEffect("ef109", 100, 0);
}

bool CDarkMagic::Update(double) {
  // Written so that a duration never reached (0 or less, NaN) collapses now.
  if (m_time < m_duration) return true;
  Collapse();
  return false;
}

void CDarkMagic::Collapse() {
  const D3DXVECTOR3& c = m_centre;
  const float s = m_size;
  if (CBillboard* ring = gathering_piece("circle_11", 5, c, 0, 0xA0643296, 0.7, 0)) {
    LerpSizeTo(ring, 1.5f * s, 1.5f * s, EaseSqrtSqrt);
    FadeAlpha(ring, 0, 0.7f);
  }
  // The small holes lie on the disc of radius s that faces the camera.
  const D3DXMATRIX facing = TurnUpOnto(GetEffectCamera().forward);
  // The disc is laid out in the xz plane and then turned to face the camera as it stands at this
  // moment. The square root keeps the holes evenly spread over its area, and a count of 0 or less
  // adds none.
  for (int i = 0; i < m_burstCount; ++i) {
    const float hole = (0.3f + 0.1f * SpawnFraction()) * s;
    const float a = kDarkTwoPi * SpawnFraction();
    const float r = std::sqrt(SpawnFraction()) * s;
    const D3DXVECTOR3 q = TurnNormal(facing, D3DXVECTOR3(std::cos(a), 0, std::sin(a))) * r;
    new CBlackHole(c + q, -0.05 * i, hole, 1.0);
  }
  new CBlackHole(c, 0, s, 2.0);
  for (const char* name : {"ef098", "ef153", "ef073"}) PlaySoundEffect(name, 100, 0);
  if (m_extraSounds)
    for (const char* name : {"ef931", "ef077b"}) PlaySoundEffect(name, 100, 0);
}

}  // namespace efEffect
