/*
 * Composes knife attacks from flashes, streaks, slashes and sounds, timing the parts against each
 * other by delays handed out at spawn. The single skill throws a spinning arc at once and leaves
 * its impact to a small effect object that waits for its own clock. The cross and barrage
 * functions schedule all their hits in one call, hit i at i * interval. The triple flare returns a
 * delay that the spiral slash uses to time its streaks.
 */
#include "effect/kit/knife_barrage.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_sound.h"
#include "effect/kit/angled_slash.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/view_frames.h"

namespace {

constexpr float kKnifePi = static_cast<float>(kEffectPi);

// One crossed or barrage hit: two flashes, streaks toward the viewer, the
// slash and its sound, all `delay` seconds late.
void knife_hit(const D3DXVECTOR3& at, float scale, std::uint32_t flash_color, std::uint32_t slash_color,
               float rotation, double delay) {
  SpawnHitStars(at, flash_color, 2 * scale, delay);
  SpawnHitStreaksToward(at, 0xC8C86432, 0.1f, scale, 1.0, delay);
  auto* slash = new efEffect::CKnifeSkill(at, 7.5f * scale, slash_color, rotation, 0.7f);
  // The slash is held back by a negative clock, while the other pieces take the delay as an
  // argument; both must agree for the hit to land as one.
  slash->m_time = -delay;
  PlaySoundEffect("ef908", 100, delay);
}

}  // namespace

namespace efEffect {

CKnifeSkill04::CKnifeSkill04(const D3DXVECTOR3& hit_point, float scale)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, -0.15, 0), m_hitPoint(hit_point), m_scale(scale) {
  RegisterEffect(this, 1);
}

// Waits while the clock is negative, then spawns the impact exactly once, because returning false
// ends the effect in that same update.
bool CKnifeSkill04::Update(double) {
  if (m_time < 0) return true;
  SpawnKnifeRingHitRings(m_hitPoint, m_scale);
  SpawnKnifeBurstDelayed(m_hitPoint, m_scale, 0);
  return false;
}

}  // namespace efEffect

void SpawnKnifeSkill04(const D3DXVECTOR3& position, float scale, float angle) {
  const float s = scale;
  const float turn = angle + kKnifePi / 2;
  BillboardDesc desc(turn, position, 0.3f * s, 0.3f * s, 0xC86464C8, nullptr);
  desc.offset[0] = kKnifePi / 2;
  // This is 5 pi / 2, one full turn beyond the first offset of pi / 2.
  desc.offset[1] = 7.853982f;
  PieceTrack grow{kTrackSize, LerpVec2, EaseLinear, {s, s}};
  // One whole turn backwards, so the piece ends in the orientation it began with.
  PieceTrack spin{kTrackRotation, LerpFloat, EaseLinear, {turn - 2 * kKnifePi}};
  PieceTrack arc{kTrackOffset, TrackOffsetArc, EaseLinear, {0.5f, 0.5f}};
  PieceRecipe recipe{"wind_00", 5, 0.3, {grow, spin, arc}, true, 0.1f, 0.7f};
  recipe.depth_test = false;
  BuildPrimitivePiece(recipe, desc, 0, D3DXVECTOR3(0, 1, 0));
  // The impact sits ahead of the thrower along the yaw, 1.6 units for a scale of 2. The object
  // registers itself, so the pointer need not be kept.
  new efEffect::CKnifeSkill04(position + 0.8f * s * YawDirection(angle), s);
  PlaySoundEffect("ef907", 100, 0);
}

void SpawnKnifeCrossHits(const D3DXVECTOR3& position, int count, float scale, double interval) {
  if (count <= 0) count = 2;
  if (interval <= 0) interval = 0.2;
  // Each slash is turned 90 degrees from the last, starting at 45, so neighbours cross. Three hits
  // at 0.2 s come at 0, 0.2 and 0.4 s with 45, 135 and 225 degrees.
  for (int i = 0; i < count; ++i)
    knife_hit(position, scale, 0xA06464C8, 0x786464C8, kKnifePi / 4 + static_cast<float>(i) * kKnifePi / 2,
              i * interval);
}

void SpawnKnifeBarrage(const D3DXVECTOR3& position, int count, float scale, bool streaks, std::uint32_t color,
                       double interval) {
  const float s = scale;
  // Three quarters of the flash's alpha: 0xA0 is 160, which gives 120 or 0x78, the same pair the
  // cross hits use.
  const std::uint32_t slash_color = WithAlpha(color, 3 * (color >> 24) / 4);
  for (int i = 0; i < count; ++i) {
    const double d = i * interval;
    const float b = 2 * kKnifePi * SpawnFraction();
    // Hits lie on a circle around the target, not inside it: a scale of 2 gives radius 2.8 at
    // height 1.4.
    const D3DXVECTOR3 at = position + D3DXVECTOR3(1.4f * s * std::cos(b), 0.7f * s, 1.4f * s * std::sin(b));
    SpawnHitStars(at, color, 2 * s, d);
    SpawnHitStreaksToward(at, 0xC8C86432, 0.1f, s, 1.0, d);
    if (streaks) SpawnHitStreaksAlong(at, slash_color, 0.8f * s, 16, 0.7f, 0.8, d);
    auto* slash = new efEffect::CKnifeSkill(at, 7.5f * s, slash_color, 2 * kKnifePi * SpawnFraction(), 0.7f);
    slash->m_time = -d;
    PlaySoundEffect("ef908", 100, d);
  }
}

void SpawnKnifeBarrage16(const D3DXVECTOR3& position, float scale) {
  SpawnKnifeBarrage(position, 16, scale, false, 0xA06464C8, 0.03);
}

void SpawnKnifeBarrageSlow(const D3DXVECTOR3& position, int count, float scale, double interval) {
  // A count or interval of 0 or less selects the default; six hits at 0.06 s put the last one at
  // 0.3 s.
  SpawnKnifeBarrage(position, count <= 0 ? 6 : count, scale, false, 0xA06464C8, interval <= 0 ? 0.06 : interval);
}

void SpawnKnifeBarrageFast(const D3DXVECTOR3& position, int count, float scale, double interval) {
  SpawnKnifeBarrage(position, count <= 0 ? 16 : count, scale, false, 0xA06464C8, interval <= 0 ? 0.03 : interval);
}

double SpawnTripleFlare(const D3DXVECTOR3& position, std::uint32_t color_a, float scale, float angle,
                        std::uint32_t color_b) {
  D3DXVECTOR3 view = GetEffectCamera().forward;
  // Dropping the height keeps the row of flares upright however far the camera is pitched.
  view.y = 0;
  D3DXVec3Normalize(&view, &view);
  D3DXVECTOR3 axis;
  float turn = 0;
  // The rotation that carries +z onto the view direction, so a step laid out in the xy plane ends
  // up in the plane facing the viewer.
  efEffect::AxisAngleBetween(&axis, &turn, D3DXVECTOR3(0, 0, 1), view);
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, &axis, turn);
  // The offset is 0.4 pi, or 72 degrees; an angle of 72 degrees therefore makes the step point
  // straight up.
  const float phi = angle - 1.2566371f;
  const D3DXVECTOR3 step = TurnNormal(m, D3DXVECTOR3(std::sin(phi), std::cos(phi), 0));
  const float k = 0.6f * scale;
  // The three flares run along the step from -k to +k, each smaller and 0.025 s later than the one
  // before, which reads as a sweep.
  SpawnHitFlare(position - k * step, color_a, 1.1f * scale, angle, color_b, 1.0f, true, 0);
  SpawnHitFlare(position, color_a, 0.8f * scale, angle, color_b, 1.0f, true, 0.025);
  SpawnHitFlare(position + k * step, color_a, k, angle, color_b, 1.0f, true, 0.05);
  // The middle flare's delay, for callers that want to start their own pieces with it.
  return 0.025;
}

void SpawnSpiralSlash(const D3DXVECTOR3& position, float scale, float angle) {
  SpawnPuffSpiral(position, 0xC8C85032, 0.3f * scale, 2 * scale, std::cos(angle) < 0 ? 1.0f : -1.0f, 0.1);
  const double d = SpawnTripleFlare(position, 0x8CC85032, scale, angle, 0xC8C85032);
  SpawnBallStreaks(position, 0x8CC86432, 1.1f * scale, 0.15f, 8, 0.6, d);
  SpawnHitStreaks(position, 0xF0C83232, 1.2f * scale, 12, 0.5f, 0.8, d);
  for (const char* name : {"sb020", "sb023", "ef063", "ef064"}) PlaySoundEffect(name, 100, 0);
}
