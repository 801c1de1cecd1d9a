/*
 * Calls down two kinds of light column with lightning. The constructors register the effect and
 * spawn the long pieces (beam, glows, bolts) at once, while the Updates add rings and storm bolts
 * at fixed intervals and return false when a counter is full. The long pieces live on their own
 * clocks and outlast the emitter that made them. A start delay is given to a piece as a negative
 * time. The storm strike also reads the camera in Update, so its bolts spread across the view.
 */
#include "effect/skills/lightning_pillars.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kPillarTwoPi = static_cast<float>(2 * kEffectPi);
const D3DXVECTOR3 kPillarUp(0, 1, 0);

// The beam's texture repeats along it: a repeat that is not finite (a scale
// of 0) counts once, so the quad never gets an infinite coordinate.
float beam_repeat(float repeat) { return std::isfinite(repeat) ? repeat : 1.0f; }

// The beam standing on the position, turning about the vertical towards the
// camera, its texture flowing along it.
CPrimitive* spawn_beam(const char* texture, const D3DXVECTOR3& at, double duration, float repeat, float width) {
  // The repeat is the texture's extent along the beam. The callers pass 20 / s with width s / 4,
  // or 10 / s with s / 2, so halving the repeat goes with doubling the width and the pattern keeps
  // its proportions at any scale.
  const float rect[4] = {0.25f, 0, 0.5f, beam_repeat(repeat)};
  BillboardDesc desc(0, at, 0, 40, 0xA0FFFFFF, rect);
  desc.offset[1] = 1;
  // The size starts at (0, 40) and its target is (width, 40), so the plateau opens and closes the
  // width while the height stays put.
  PieceTrack grow{kTrackSize, LerpVec2, EasePlateau, {width, 40}};
  // Both coordinates along the beam move at the same speed, so the texture scrolls without
  // stretching.
  PieceTrack flow{kTrackRect, VelocityFloat4, EaseLinear, {0, -5, 0, -5}};
  const PieceRecipe recipe{texture, 5, duration, {grow, flow}};
  CPrimitive* beam = BuildPrimitivePiece(recipe, desc, 0, kPillarUp);
  if (beam) beam->m_faceCamera = 1;
  return beam;
}

CPrimitive* spawn_glow(const D3DXVECTOR3& at, double duration, std::uint32_t color, float size) {
  PieceTrack grow{kTrackSize, LerpVec2, EasePlateau, {size, size}};
  const PieceRecipe recipe{"ball_02", 5, duration, {grow}};
  return BuildPrimitivePiece(recipe, BillboardDesc(0, at, 0, 0, color, nullptr), 0, kPillarUp);
}

// One of the spinning rings that flatten and widen round the column.
void spawn_spin_ring(const D3DXVECTOR3& at, float size, std::uint32_t color, bool depth_test) {
  // The random start angle keeps rings spawned a tenth of a second apart from lining up; each then
  // turns a further 18 degrees (pi / 10) in its 0.4 s.
  const float a = kPillarTwoPi * SpawnFraction();
  PieceTrack widen{kModelTrackScale, LerpVec3, EaseLinear, {size, 0.3f * size, size}};
  PieceTrack turn{kModelTrackRotation, LerpFloat, EaseLinear, {a + static_cast<float>(kEffectPi / 10)}};
  PieceRecipe recipe{"effect09", 5, 0.4, {widen, turn}, true, 0.2f, 0.8f};
  recipe.depth_test = depth_test;
  const ModelDesc desc =
      MakeModelDesc(at, D3DXVECTOR3(0.3f * size, 1.2f * size, 0.3f * size), a, color, color, {0, 0, 2, 1});
  CEffectModel* ring =
      BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(12, 1.5f, 1.0f); });
  if (!ring) return;
  // Clears the alpha of the first colour and leaves the second as it was, so the ring is
  // transparent at one end.
  ring->m_base.color1 &= 0xFFFFFFu;
  ring->m_cull = 0;
}

// Two "circle_11" rings `step` apart and a white "circle_04".
void spawn_ground_rings(const D3DXVECTOR3& at, float size, float wide, std::uint32_t color, double step) {
  for (int i = 0; i < 2; ++i)
    if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", at, 0.4, size, color, 5)) ring->m_time = -step * i;
  SpawnTexturedBillboardSqrt("circle_04", at, 0.4, wide, 0x64FFFFFF, 5);
}

}  // namespace

// Used as an easing from zero size, this both opens and closes a piece: 0.025 gives 0.5, anything
// from 0.05 to 0.7 gives 1, 0.85 gives 0.5 and 1 gives 0, so the track ends back at its start
// value.
double EasePlateau(double t) {
  if (t < 0.05) return t / 0.05;
  if (t <= 0.7) return 1;
  return (1 - t) / 0.3;
}

D3DXMATRIX VerticalOntoView(const D3DXVECTOR3& v) {
  // This is the cross product of (0, 1, 0) and v, so for a unit v its length is the sine of the
  // angle between them. v must be of unit length for the asin below to mean that angle.
  D3DXVECTOR3 axis(v.z, 0, -v.x);
  const float length = D3DXVec3Length(&axis);
  // Rounding can push the length just above 1, where asin would give NaN. asin alone stops at a
  // quarter turn, so a downward v takes pi minus the angle: (0.6, -0.8, 0) has length 0.6 and
  // gives about 143 degrees instead of 37.
  float angle = std::asin(std::fmin(length, 1.0f));
  if (v.y < 0) angle = static_cast<float>(kEffectPi) - angle;
  if (length < 1e-6f) axis = D3DXVECTOR3(-1, 0, 0);
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, &axis, angle);
  return m;
}

namespace efEffect {

// Spawns everything that stands for the whole strike, with each piece held back by the delay. This
// object's own clock is not touched, so the rings from Update do not wait unless the owner sets
// the time back.
CYayoiSkill7::CYayoiSkill7(const D3DXVECTOR3& position, bool blue, double delay, float scale)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_scale(scale),
      m_blue(blue ? 1 : 0) {
  RegisterEffect(this, 1);
  const float s = scale;
  const D3DXVECTOR3& p = position;
  if (CPrimitive* beam = spawn_beam(blue ? "beam_00" : "beam_02", p, 1.3, 20 / s, s / 4)) {
    beam->m_depthTest = 0;
    beam->m_time = -delay;
  }
  for (int i = 0; i < 3; ++i)
    if (CPrimitive* glow = spawn_glow(p, 1.3, blue ? 0xA06464C8 : 0xA0C86432, s * std::pow(1.2f, i))) {
      glow->m_depthTest = 0;
      glow->m_time = -delay;
    }
  const float k = s / 4;
  // The feet form a cross at a quarter of the scale round the centre; each bolt drops 40 units
  // straight down onto its foot through the midpoint.
  for (const D3DXVECTOR3& foot : {p + D3DXVECTOR3(k, 0, 0), p - D3DXVECTOR3(k, 0, 0), p + D3DXVECTOR3(0, 0, k),
                                  p - D3DXVECTOR3(0, 0, k)}) {
    const D3DXVECTOR3 top = foot + D3DXVECTOR3(0, 40, 0);
    auto* bolt = new ::CLightningVolt(1.3, top, (top + foot) / 2, foot, 0.35f * k, 0, 0);
    bolt->m_taperedEnds = 1;
    bolt->m_time = -delay;
    bolt->m_depthTest = 0;
    if (!blue) bolt->LoadTexture("thunder_04");
  }
  if (delay > 0) {
    // The gathering glow starts at once instead of waiting. With a delay of 1 s its life is 2 s,
    // the fade-in ends at 0.5 of it, exactly when the beam appears, and the fade-out begins at
    // 0.75, half a second later.
    const double life = delay + 1.0;
    const float in = static_cast<float>(delay / life), out = static_cast<float>((delay + 0.5) / life);
    PieceRecipe recipe{"ball_02", 5, life, {}, true, in, out};
    recipe.depth_test = false;
    BuildPrimitivePiece(recipe, BillboardDesc(0, p, s, s, blue ? 0xFF6464C8 : 0xFFC86432, nullptr), 0, kPillarUp);
  }
  for (const char* name : {"ef909", "ef153", "ef933", "ef931", "ef930b", "ef803"}) PlaySoundEffect(name, 100, delay);
}

bool CYayoiSkill7::Update(double dt) {
  const float s = m_scale;
  // Crossed fires in the one step that passes 0.01 s, so the ground rings are spawned once, and
  // not before a clock set to a negative time has run up to zero.
  if (Crossed(m_time, dt, 0.01)) spawn_ground_rings(m_position, 2 * s, 4 * s, m_blue ? 0x646464C8 : 0x64C86432, 0.08);
  for (std::uint64_t n = EmissionCount(m_time, dt, 0.1); n > 0; --n) {
    spawn_spin_ring(m_position, s, m_blue ? 0x786464C8 : 0x78C86432, m_depthTest != 0);
    // The test sits inside the loop so that a long step stops at the ninth ring.
    if (++m_ringCount >= 9) return false;
  }
  return true;
}

CHoumeizan::CHoumeizan(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0), m_position(position), m_scale(scale) {
  RegisterEffect(this, 1);
  const float s = scale;
  const D3DXVECTOR3& p = position;
  spawn_beam("beam_00", p, 1.0, 10 / s, s / 2);
  // Three glows of sizes s, 1.4 * s and 1.96 * s are stacked on the same point, which makes the
  // centre brightest.
  for (int i = 0; i < 3; ++i) spawn_glow(p, 1.0, 0xA06464C8, s * std::pow(1.4f, i));
  const float k = 0.4f * s;
  for (const D3DXVECTOR3& foot : {p + D3DXVECTOR3(k, 0, 0), p - D3DXVECTOR3(k, 0, 0), p + D3DXVECTOR3(0, 0, k),
                                  p - D3DXVECTOR3(0, 0, k)}) {
    const D3DXVECTOR3 top = foot + D3DXVECTOR3(0, 40, 0);
    auto* bolt = new ::CLightningVolt(1.0, top, (top + foot) / 2, foot, 0.175f * s, 0, 0);
    bolt->m_taperedEnds = 1;
  }
  spawn_ground_rings(p, 30, 60, 0x646464C8, 0.05);
  for (const char* name : {"ef077", "ef078b", "ef153", "ef933", "ef931", "ef930", "ef803"})
    PlaySoundEffect(name, 100, 0);
}

void CHoumeizan::SpawnStormPair(const D3DXMATRIX& turn) {
  const float s = m_scale;
  const D3DXVECTOR3& p = m_position;
  const float d = 40 + 20 * SpawnFraction();
  const float b = kPillarTwoPi * SpawnFraction();
  const D3DXVECTOR3 flat(d * std::cos(b), 0, d * std::sin(b));
  D3DXVECTOR3 w;
  D3DXVec3TransformNormal(&w, &flat, &turn);
  // Both bolts share their end points: a thin one and one about three times as wide, with a
  // separate random width for each.
  for (float factor : {1.0f, 3.0f}) {
    const float width = (0.1f + 0.05f * SpawnFraction()) * factor * s;
    auto* bolt = new ::CLightningVolt(0.7, p, p + w / 2, p + w, width, 0, 0);
    bolt->m_taperedEnds = 1;
    bolt->m_depthTest = 0;
  }
  for (int k = 0; k < 6; ++k) {
    const float size = (0.8f + 0.8f * SpawnFraction()) * s * (k % 2 == 0 ? 0.5f : 1.0f);
    const float q = (0.6f + 0.3f * SpawnFraction()) * d;
    const D3DXVECTOR3 to = p + q * D3DXVECTOR3(std::cos(b), 0, std::sin(b));
    if (CBillboard* glow = SpawnFlickerGlow(p, size, to, k < 2 ? 0xFF643296 : 0xFF6464C8, 0.7)) glow->m_depthTest = 0;
  }
}

bool CHoumeizan::Update(double dt) {
  const float big = 1.5f * m_scale;
  const D3DXVECTOR3& p = m_position;
  for (std::uint64_t n = EmissionCount(m_time, dt, 0.08); n > 0; --n) {
    spawn_spin_ring(p, big, 0x786464C8, true);
    // 0.411 is 0.3 of 1.37, so this flat ring grows from three tenths to full size in 0.4 s, the
    // same proportion and life as the spinning ring beside it.
    const float ring = 0.411f * big;
    PieceTrack grow{kTrackSize, LerpVec2, EaseLinear, {1.37f * big, 1.37f * big}};
    const PieceRecipe recipe{"circle_19", 5, 0.4, {grow}};
    BuildPrimitivePiece(recipe, BillboardDesc(0, p, ring, ring, 0x646464C8, nullptr), 0, kPillarUp);
  }
  const std::uint64_t n = EmissionCount(m_time, dt, 0.02);
  if (n == 0) return true;
  // The camera is read once per step and after the early return, so pairs due together share one
  // plane and steps without a pair skip the work.
  const D3DXMATRIX turn = VerticalOntoView(GetEffectCamera().forward);
  for (std::uint64_t k = 0; k < n; ++k) {
    SpawnStormPair(turn);
    if (++m_count >= 20) return false;
  }
  return true;
}

}  // namespace efEffect
