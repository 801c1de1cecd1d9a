/*
 * Counts the ticks of periodic emitters and fills the animation tracks that move, size, turn,
 * colour and fade the spawned pieces. An emitter asks EmissionCount how many pieces its last step
 * owes, creates them, then gives each its motion through the track functions, which for billboards
 * all end in set_track. A track slot holds one animation, so the last call on a slot wins:
 * LerpPositionTo, MoveWithVelocity and ThrowBallistic replace one another, as do FadeAlpha and
 * LerpAlphaTo. Nothing is kept here between calls; the state lives in the piece or holder passed
 * in, which must not be null.
 */
#include "effect/kit/effect_spawn_kit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/util/helpers.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/kit/effect_mesh.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_texture.h"

namespace {

constexpr float kSpawnByteUnit = 0.003921569f;

// A quotient as an unsigned 64-bit count: NaN and negatives are 0, values
// past the range its top.
std::uint64_t quotient_count(double q) {
  // Written as a negated test so that NaN, which fails every comparison, also ends here.
  if (!(q > 0)) return 0;
  // Converting a double of 2^64 or more to a 64-bit integer is undefined in C++, so the top is
  // returned before the cast.
  if (q >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(q);
}

// Fills one track slot from up to two arrays of `width` floats. A null array writes zeros, so
// values of an earlier animation do not linger in those entries; entries past `width` keep what
// they held.
void set_track(CBillboard* b, int track, TrackInterpolator interpolator, EaseFunc curve, const float* a,
               const float* bvalue, int width) {
  BillboardTrack& t = b->m_tracks[track];
  t.interpolator = interpolator;
  t.user.curve = curve;
  for (int i = 0; i < width; ++i) {
    t.a[i] = a ? a[i] : 0.0f;
    t.b[i] = bvalue ? bvalue[i] : 0.0f;
  }
}

}  // namespace

// Works on the clock and step alone, so a long frame catches up: time 0.05, dt 0.035 and interval
// 0.02 give 2 - 0 = 2 emissions.
std::uint64_t EmissionCount(double time, double dt, double interval) {
  if (interval == 0) return 0;
  const std::uint64_t now = quotient_count(time / interval);
  const std::uint64_t before = quotient_count((time - dt) / interval);
  // The test keeps the unsigned difference from wrapping when the earlier count is the larger, as
  // with a negative dt.
  return now > before ? now - before : 0;
}

// For example, time -0.05 with dt 0.1 and interval 0.1 gives quotients -0.5 and -1.5, cut to 0 and
// -1, so one tick is counted before the clock reaches 0.
std::int64_t TruncatedTicks(double time, double dt, double interval) {
  if (interval == 0) return 0;
  const auto quotient = [](double q) -> std::int64_t {
    if (std::isnan(q)) return 0;
    // Saturating at half the range lets two saturated quotients of opposite sign still be
    // subtracted without signed overflow.
    if (q >= 9.2e18) return INT64_MAX / 2;
    if (q <= -9.2e18) return INT64_MIN / 2;
    return static_cast<std::int64_t>(q);
  };
  return quotient(time / interval) - quotient((time - dt) / interval);
}

bool Crossed(double time, double dt, double at) {
  // Both ends round: 0.01 + 0.1 - 0.1 is just below 0.01, which would count
  // the moment a second time, and a clock summed as 0.7 + 0.1 ends just below
  // 0.8, which would count it in neither step. The moment is taken a
  // nanosecond early at both ends, so each step's end is the next one's start
  // and the moment falls in exactly one of them.
  const double moment = at - 1e-9 * std::max(1.0, std::fabs(at));
  return moment <= time && time - dt < moment;
}

// The upper bound is the largest float below 1, so even a draw that returns the bound itself stays
// short of a full turn.
float TurnFraction() { return ostrel::random_real(0.0f, 0.99999994f); }

void LerpPositionTo(CBillboard* b, const D3DXVECTOR3& target, EaseFunc curve) {
  const float a[3] = {target.x, target.y, target.z};
  set_track(b, kTrackPosition, LerpVec3, curve, a, nullptr, 3);
}

void LerpSizeTo(CBillboard* b, float w, float h, EaseFunc curve) {
  const float a[2] = {w, h};
  set_track(b, kTrackSize, LerpVec2, curve, a, nullptr, 2);
}

void LerpOffsetTo(CBillboard* b, float x, float y, EaseFunc curve) {
  const float a[2] = {x, y};
  set_track(b, kTrackOffset, LerpVec2, curve, a, nullptr, 2);
}

void LerpRotationTo(CBillboard* b, float rotation, EaseFunc curve) {
  set_track(b, kTrackRotation, LerpFloat, curve, &rotation, nullptr, 1);
}

void LerpColorTo(CBillboard* b, std::uint32_t argb, EaseFunc curve) {
  // Reorders the packed alpha, red, green, blue bytes into the track's red, green, blue, alpha.
  // 0x78F0F0F0 becomes about 0.94, 0.94, 0.94, 0.47.
  const float rgba[4] = {((argb >> 16) & 0xFF) * kSpawnByteUnit, ((argb >> 8) & 0xFF) * kSpawnByteUnit,
                         (argb & 0xFF) * kSpawnByteUnit, (argb >> 24) * kSpawnByteUnit};
  LerpColorTo(b, rgba, curve);
}

void LerpColorTo(CBillboard* b, const float* rgba, EaseFunc curve) {
  set_track(b, kTrackColor, LerpFloat4, curve, rgba, nullptr, 4);
}

void FadeAlpha(CBillboard* b, float in, float out, EaseFunc curve) {
  // The two fractions of the life travel in the A and B values of the track: A ends the fade in, B
  // starts the fade out.
  set_track(b, kTrackAlpha, FadeInOut, curve, &in, &out, 1);
}

void LerpAlphaTo(CBillboard* b, float alpha, EaseFunc curve) {
  set_track(b, kTrackAlpha, LerpFloat, curve, &alpha, nullptr, 1);
}

CBillboard* SpawnTurningStreak(const D3DXVECTOR3& base, double life, float w, std::uint32_t argb, bool left) {
  BillboardDesc desc(0, base, w / 2, 0, argb, nullptr);
  desc.offset[1] = -1;
  CBillboard* streak = AddTexturedBillboard("ball_02", new CBillboard(life, desc, 2));
  // The piece is set up after it was handed over, so a refusal has to leave before the first
  // access.
  if (!streak) return nullptr;
  streak->m_depthTest = 0;
  LerpSizeTo(streak, 1.25f * w, 5 * w, EaseLinear);
  const float half_turn = static_cast<float>(kEffectPi);
  LerpRotationTo(streak, left ? -half_turn : half_turn, EaseSqrt);
  FadeAlpha(streak, 0.4f, 0.9f);
  return streak;
}

void MoveWithVelocity(CBillboard* b, const D3DXVECTOR3& velocity, EaseFunc curve) {
  const float a[3] = {velocity.x, velocity.y, velocity.z};
  set_track(b, kTrackPosition, VelocityVec3, curve, a, nullptr, 3);
}

void ThrowBallistic(CBillboard* b, const D3DXVECTOR3& velocity, const D3DXVECTOR3& gravity, EaseFunc curve) {
  const float a[3] = {velocity.x, velocity.y, velocity.z};
  const float g[3] = {gravity.x, gravity.y, gravity.z};
  set_track(b, kTrackPosition, BallisticVec3, curve, a, g, 3);
}

void ThrowOverLife(CBillboard* b, const D3DXVECTOR3& travel, const D3DXVECTOR3& pull, double duration) {
  // The negated test also turns away a NaN duration, which would otherwise spread into the
  // position.
  if (!(duration > 0)) return;
  // The divisions run in double and are narrowed at the end. Over a life of 2 s, a travel of 6
  // gives velocity 3 and a pull of 8 gives acceleration 2.
  const double d2 = duration * duration;
  const D3DXVECTOR3 velocity(static_cast<float>(travel.x / duration), static_cast<float>(travel.y / duration),
                             static_cast<float>(travel.z / duration));
  const D3DXVECTOR3 gravity(static_cast<float>(pull.x / d2), static_cast<float>(pull.y / d2),
                            static_cast<float>(pull.z / d2));
  ThrowBallistic(b, velocity, gravity, EaseLinear);
}

void SpinAt(CBillboard* b, float rate, EaseFunc curve) {
  set_track(b, kTrackRotation, VelocityFloat, curve, &rate, nullptr, 1);
}

// The direction is stored as given, without normalizing; CSkill::Update normalizes it first.
void AlignStreak(CPrimitive* p, const D3DXVECTOR3& direction) {
  p->m_facing = direction;
  p->m_axisMode = 1;
  p->m_faceCamera = 1;
}

void HoldEffectTexture(EffectResources& resources, const char* name) {
  com_ptr<D3DTexture> texture;
  // The reference moves into the holder, so the local pointer releases nothing on return. A
  // picture that cannot be loaded adds no entry and the effect carries on.
  if (GetEffectTexture(&texture, name)) resources.textures.push_back(std::move(texture));
}

ModelDesc MakeModelDesc(const D3DXVECTOR3& position, const D3DXVECTOR3& scale, float rotation, std::uint32_t color1,
                        std::uint32_t color2, std::initializer_list<float> rect) {
  ModelDesc desc;
  desc.position[0] = position.x;
  desc.position[1] = position.y;
  desc.position[2] = position.z;
  desc.scale[0] = scale.x;
  desc.scale[1] = scale.y;
  desc.scale[2] = scale.z;
  desc.rotation = rotation;
  desc.color1 = color1;
  desc.color2 = color2;
  // Values past the fourth are ignored, and a shorter list leaves the remaining edges as ModelDesc
  // set them.
  int i = 0;
  for (float v : rect)
    if (i < 4) desc.rect[i++] = v;
  return desc;
}

// Unlike set_track, a short or omitted list zeroes nothing: the entries it does not reach keep
// their earlier values.
void SetModelTrack(CEffectModel* model, int track, TrackInterpolator interpolator, EaseFunc curve,
                   std::initializer_list<float> a, std::initializer_list<float> b) {
  BillboardTrack& t = model->m_tracks[track];
  t.interpolator = interpolator;
  t.user.curve = curve;
  int i = 0;
  for (float v : a)
    if (i < 4) t.a[i++] = v;
  i = 0;
  for (float v : b)
    if (i < 4) t.b[i++] = v;
}
