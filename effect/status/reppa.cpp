/*
 * Draws the thrown wind blade and the bursts at its target out of many short-lived billboards and
 * primitives. The spawn functions start their pieces and return, and a piece that should begin
 * later gets a negative start age or a delay. A throw therefore sets up its whole impact at
 * launch, put off by the travel time, and nothing checks where the blade is. CReppa instead holds
 * a single burst back on its own age.
 */
#include "effect/status/reppa.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kReppaTwoPi = static_cast<float>(2 * kEffectPi);

// `count` textured pieces growing to the size on the layer, `step` apart.
void ring_series(const char* texture, int count, double step, double life, const D3DXVECTOR3& at, float size,
                 std::uint32_t color, int layer, double delay = 0) {
  // Piece i starts at the age -(step * i + delay): with a step of 0.05 and a delay of 0.3 the
  // first two start at -0.3 and -0.35. A piece that could not be made is skipped and the rest keep
  // their times.
  for (int i = 0; i < count; ++i)
    if (CBillboard* ring = SpawnTexturedBillboardSqrt(texture, at, life, size, color, layer))
      ring->m_time = -(step * i + delay);
}

void burst_sparks(const D3DXVECTOR3& p, std::uint32_t color, float reach) {
  for (int i = 0; i < 32; ++i) {
    const float r1 = SpawnFraction(), r2 = SpawnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(kReppaTwoPi * r1, kReppaTwoPi * r2);
    // The square root pushes the draws towards the full reach, so fewer sparks crowd the centre.
    // Each one flies from 0.5 to 0.9 of its m along d.
    const float m = reach * std::sqrt(SpawnFraction());
    // Final sizes run from 0.15 to 1.2 and start at half of that; they do not grow with the reach.
    const float z = 0.15f + 1.05f * SpawnFraction();
    const BillboardDesc desc(0, p + 0.5f * m * d, z / 2, z / 2, color, nullptr);
    CBillboard* spark = AddTexturedBillboard("ball_02", new CBillboard(0.4, desc, 5));
    if (!spark) continue;
    spark->m_depthTest = 0;
    LerpPositionTo(spark, p + 0.9f * m * d, EaseLinear);
    LerpSizeTo(spark, z, z, EaseSqrt);
    FadeAlpha(spark, 0.1f, 0.7f);
    // Start ages between -0.2 and 0 keep the 32 sparks from all appearing in the same frame.
    spark->m_time = UniformRealDraw(-0.2, 0);
  }
}

void reppa_burst(const D3DXVECTOR3& p, float s) {
  ring_series("circle_11", 3, 0.05, 0.4, p, 2.2f * s, 0x50644BC8, 5);
  ring_series("circle_04", 2, 0.08, 0.4, p, 2.6f * s, 0x50FFFFFF, 5);
  for (const char* name : {"ef933", "ef044", "ef703", "sb020"}) PlaySoundEffect(name, 100, 0);
  SpawnGlowBurst(p, 0xC8C86432, s, 0);
  ring_series("circle_30", 3, 0.05, 0.3, p, 1.6f * s, 0x64C86496, 5);
  SpawnHitStreaks(p, 0x646464C8, 1.4f * s, 24, 1.0f, 1.2, 0);
  burst_sparks(p, 0xC86464C8, 0.8f * s);
}

}  // namespace

namespace efEffect {

// The delay goes in as a negative age, so a delay of 0.5 starts at -0.5 and Update holds the burst
// until the age is no longer below 0.
CReppa::CReppa(const D3DXVECTOR3& position, float size, double delay)
    : CEffect(kEffectLogicLayer, 1, 1, -delay, 0), m_position(position), m_size(size) {
  RegisterEffect(this, 1);
}

bool CReppa::Update(double) {
  if (m_time < 0) return true;
  reppa_burst(m_position, m_size);
  return false;
}

}  // namespace efEffect

void SpawnSpinStreak(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float width, std::uint32_t color, double life,
                     double delay) {
  PieceTrack fly{kTrackPosition, LerpVec3, EaseLinear, {end.x, end.y, end.z}};
  // The description below starts the blade at an angle of pi, and this track takes it to -5 pi: a
  // change of -6 pi, which is the three turns.
  PieceTrack spin{kTrackRotation, LerpFloat, EaseLinear, {static_cast<float>(-5 * kEffectPi)}};
  // The anchor kept half a size out from the centre: the blade turns about
  // one edge.
  PieceTrack edge{kTrackOffset, TrackOffsetArc, EaseLinear, {0.5f, 0.5f}};
  PieceRecipe recipe{"wind_00", 5, life, {fly, spin, edge}, true, 0.1f, 0.9f};
  recipe.depth_test = false;
  recipe.delay = delay;
  const BillboardDesc desc(static_cast<float>(kEffectPi), start, width, width, color, nullptr);
  BuildPrimitivePiece(recipe, desc, 0, D3DXVECTOR3(0, 1, 0));
}

void SpawnReppaThrow(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool violet, bool sparks,
                     double travel) {
  const float s = size;
  const double t = travel;
  std::uint32_t blade;
  // Both branches must set blade, which has no value before them and colours the streak launched
  // at the end.
  if (sparks) {
    SpawnSparkFountain(target, true, s, kNoSlashAngle, kNoSlashAngle, 3.0f, 2 * s, true, 4, t);
    blade = 0xC8969632;
  } else {
    const std::uint32_t flare = violet ? 0xC85A5AE6 : 0xC8C86496;
    // The same colours as the flare, with the alpha lowered from 0xC8 to 0x8C.
    const std::uint32_t glow = violet ? 0x8C5A5AE6 : 0x8CC86496;
    SpawnHitFlare(target, glow, s, kReppaTwoPi * SpawnFraction(), flare, 1.0f, true, t);
    SpawnBallStreaks(target, 0x8C6464C8, 1.1f * s, 0.15f, 8, 0.6, t);
    SpawnHitStreaks(target, violet ? 0xF03232C8 : 0xF0643296, 1.2f * s, 12, 0.5f, 0.8, t);
    SpawnShineFlash(target, 0xC83232, 1.5f * s, 0xC86432, 0.2, t);
    SpawnShineFlash(target, 0xC83232, 2 * s, 0xC86432, 0.2, t);
    ring_series("circle_11", 2, 0.05, 0.3, target, 1.5f * s, HalveAlpha(flare), 5, t);
    ring_series("circle_30", 2, 0.05, 0.3, target, 2.8f * s, HalveAlpha(flare), 5, t);
    for (const char* name : {"ef061", "ef044", "sb020"}) PlaySoundEffect(name, 100, t);
    blade = violet ? 0xC86464C8 : 0xC8C86496;
  }
  // The blade leaves at once and flies for t, the same value the impact pieces got as their delay.
  // Its width is 3 whatever the size, which scales the impact alone.
  SpawnSpinStreak(start, target, 3, blade, t, 0);
  PlaySoundEffect("ef907", 100, 0);
}

void SpawnReppaThrowViolet(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool sparks,
                           double travel) {
  SpawnReppaThrow(start, target, size == 0 ? 5 : size, true, sparks, travel);
}

void SpawnImpactBurst(const D3DXVECTOR3& position, float size) {
  const float s = size;
  SpawnHitStreaksToward(position, 0xC8643296, 0.1f, 0.7f * s, 1.0, 0.1);
  // Each call makes one ring, so the step is unused and the delay spaces them: six pairs at 0,
  // 0.05 and so on to 0.25 s, the two textures of a pair starting together on layers 5 and 6.
  for (int i = 0; i < 6; ++i) {
    ring_series("circle_11", 1, 0, 0.4, position, 1.54f * s, 0x50644BC8, 5, 0.05 * i);
    ring_series("circle_02", 1, 0, 0.4, position, 1.54f * s, 0x80808080, 6, 0.05 * i);
  }
  ring_series("circle_04", 4, 0.08, 0.4, position, 1.82f * s, 0x50FFFFFF, 5);
  ring_series("circle_30", 3, 0.05, 0.3, position, 1.6f * s, 0x64C86496, 5);
  burst_sparks(position, 0xC8643296, 0.8f * s);
}
