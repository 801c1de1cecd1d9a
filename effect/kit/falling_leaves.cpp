/*
 * Emits leaves in fixed time steps and animates them with track functions. CSakura::Update counts
 * the steps and calls EmitLeaf, which creates one billboard and fills its position and size
 * tracks; from then on the leaf's place and size follow from its own age, without the emitter. The
 * position and size functions come in pairs that share their stage borders, 0.15 and 0.6 of the
 * life for three stages and 0.25 for two, so a border must be changed in both.
 */
#include "effect/kit/falling_leaves.h"

#include <cmath>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

// Ten leaves each 0.01 s make 1000 a second, so a total of 200 is out after about 0.2 s.
constexpr double kLeafStep = 0.01;
constexpr int kLeavesPerStep = 10;

// The sway on x every leaf path adds, from the phase and the sway time.
float sway(const TrackUserWord& user, double sway_time) {
  // The sine runs at 4 radians a second, one swing in about 1.57 s, and reaches 0.3 to either
  // side. Seed 50 shifts it by 2 radians, so leaves do not sway in step. Dividing by 100.0 keeps
  // the fraction that an integer division would lose.
  return 0.3f * static_cast<float>(std::sin(4 * (user.seed / 100.0 + sway_time)));
}

void lerp3(float* out, const float* from, const float* to, double e) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(from[i] + (to[i] - from[i]) * e);
}

// Width and height of a leaf turned edge-on by |sin g| towards A.
void turned_size(float* out, const float* base, const float* a, double g) {
  // 0 keeps the base size and 1 gives A. With base (w, w) and A = (0, w), an angle of 30 degrees
  // gives h = 0.5 and so half the width at full height.
  const double h = std::fabs(std::sin(g));
  for (int i = 0; i < 2; ++i) out[i] = static_cast<float>(base[i] + (a[i] - base[i]) * h);
}

}  // namespace

// The burst slows down towards A (square root) and the fall speeds up towards B (power 1.5). The
// sway time is held at the stage border during the burst and the rest, so x has no jump where the
// stages meet.
bool TrackLeafFall(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float* b) {
  // A duration of 0 counts as the end of the life and avoids the division.
  const double u = duration != 0 ? time / duration : 1;
  double sway_time;
  if (u < 0.15) {
    // A negative age would make the square root NaN, so it is held at 0. At u = 0.0375 the leaf is
    // already halfway: the root of 0.25 is 0.5.
    lerp3(out, base, a, std::sqrt(std::max(u, 0.0) / 0.15));
    sway_time = 0.15 * duration;
  } else if (u < 0.6) {
    lerp3(out, a, b, std::pow((u - 0.15) / 0.45, 1.5));
    sway_time = time;
  } else {
    lerp3(out, b, b, 0);
    sway_time = 0.6 * duration;
  }
  out[0] += sway(user, sway_time);
  return true;
}

bool TrackLeafFall2(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                    const float* a, const float* b) {
  const double u = duration != 0 ? time / duration : 1;
  double sway_time;
  if (u < 0.25) {
    lerp3(out, base, a, std::sqrt(4 * std::max(u, 0.0)));
    sway_time = 0.25 * duration;
  } else {
    // Halfway through the fall, at u = 0.625, the leaf has covered only 0.5^1.5, about 0.35, of
    // the way from A to B.
    lerp3(out, a, b, std::pow((u - 0.25) / 0.75, 1.5));
    sway_time = time;
  }
  out[0] += sway(user, sway_time);
  return true;
}

bool TrackLeafSize(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float* b) {
  (void)user;
  const double u = duration != 0 ? time / duration : 1;
  // Matches the resting stage of TrackLeafFall: the leaf stops turning and shows its full base
  // size.
  if (u >= 0.6) {
    out[0] = base[0];
    out[1] = base[1];
    return true;
  }
  // b[1] is the turn over the whole fall, not per second: at u = 0.375 half of it has been added
  // to the start angle b[0].
  const double g = u < 0.15 ? b[0] : b[0] + b[1] * (u - 0.15) / 0.45;
  turned_size(out, base, a, g);
  return true;
}

bool TrackLeafSize2(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                    const float* a, const float* b) {
  (void)user;
  const double u = duration != 0 ? time / duration : 1;
  const double g = u < 0.25 ? b[0] : b[0] + b[1] * (u - 0.25) / 0.75;
  turned_size(out, base, a, g);
  return true;
}

namespace efEffect {

CSakura::CSakura(const char* texture, const D3DXVECTOR3& origin, std::uint32_t color, float fall_size,
                 int leaf_total, float ground_height, int leaf_layer, bool three_stage, double leaf_life,
                 double start_delay, float leaf_size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, -start_delay, 0),
      m_texture(texture),
      m_leafLife(leaf_life),
      m_origin(origin),
      m_leafSize(leaf_size),
      m_color(color),
      m_fallSize(fall_size),
      m_leafTotal(leaf_total),
      m_groundHeight(ground_height),
      m_leafLayer(leaf_layer),
      m_threeStage(three_stage ? 1 : 0) {
  RegisterEffect(this, 1);
}

void CSakura::EmitLeaf() {
  constexpr float kTwoPi = static_cast<float>(2 * kEffectPi);
  const double life = m_leafLife * RandomBetween(0.9, 1.1);
  const float a = kTwoPi * SpawnFraction();
  const float b1 = kTwoPi * SpawnFraction();
  const float b2 = kTwoPi * SpawnFraction();
  const float y = std::fabs(DirectionFromAngles(b1, b2).y);
  // The absolute value of y keeps the direction from pointing down, and the horizontal part of
  // length 0.7 keeps the vector from being zero when it is normalised. Leaves therefore start on
  // the upper half of a unit sphere around the origin, whatever the fall size.
  D3DXVECTOR3 n(0.7f * std::cos(a), y, 0.7f * std::sin(a));
  D3DXVec3Normalize(&n, &n);
  const D3DXVECTOR3 start = m_origin + n;
  const float w = m_leafSize * static_cast<float>(RandomBetween(0.75, 1.25));
  const float rotation = kTwoPi * SpawnFraction();
  const BillboardDesc desc(rotation, start, w, w, m_color, nullptr);
  CPrimitive* leaf = static_cast<CPrimitive*>(AddTexturedBillboard(
      m_texture.c_str(), new CPrimitive(desc, m_leafLayer, 0, D3DXVECTOR3(0, 1, 0), 0, life)));
  // A refused leaf is dropped here but still counted by Update, so the shower ends all the same.
  if (!leaf) return;
  const float m = m_fallSize * static_cast<float>(RandomBetween(0.6, 0.9));
  BillboardTrack& path = leaf->m_tracks[kTrackPosition];
  path.interpolator = m_threeStage ? TrackLeafFall : TrackLeafFall2;
  path.user.seed = static_cast<std::int32_t>(ostrel::Xorshift::xor128_next() % 100);
  // The burst covers 70 % of the sideways way and the fall the rest: with n.x = 0.5 and m = 2 the
  // leaf moves 0.91 on x, then on to 1.3. The end height is absolute, not relative to the start.
  const float out[3] = {start.x + 0.7f * 1.3f * n.x * m, start.y + 0.7f * n.y * m, start.z + 0.7f * 1.3f * n.z * m};
  const float end[3] = {start.x + 1.3f * n.x * m, m_groundHeight, start.z + 1.3f * n.z * m};
  for (int i = 0; i < 3; ++i) {
    path.a[i] = out[i];
    path.b[i] = end[i];
  }
  BillboardTrack& flutter = leaf->m_tracks[kTrackSize];
  flutter.interpolator = m_threeStage ? TrackLeafSize : TrackLeafSize2;
  flutter.user.curve = EaseLinear;
  flutter.a[0] = 0;
  flutter.a[1] = w;
  const float u5 = SpawnFraction();
  const float u6 = SpawnFraction();
  // The start angle lies within 0.3 pi either way; the turn of up to 8 pi is at most four full
  // turns in either direction.
  flutter.b[0] = (0.6f * u5 - 0.3f) * static_cast<float>(kEffectPi);
  flutter.b[1] = (16 * u6 - 8) * static_cast<float>(kEffectPi);
  FadeAlpha(leaf, 0, 0.9f);
}

bool CSakura::Update(double dt) {
  const std::int64_t steps = TruncatedTicks(m_time, dt, kLeafStep);
  // A long frame catches up on all its steps at once. Returning false ends only the emitter;
  // leaves already out live on.
  for (std::int64_t i = 0; i < steps * kLeavesPerStep; ++i) {
    EmitLeaf();
    // A total of 0 or less still lets the first leaf out.
    if (++m_leavesEmitted >= m_leafTotal) return false;
  }
  return true;
}

}  // namespace efEffect

efEffect::CSakura* SpawnSakuraShower(const D3DXVECTOR3& origin, std::uint32_t color, float fall_size, int leaf_total,
                                     float ground_height, double leaf_life, double start_delay, float leaf_size) {
  return new efEffect::CSakura("sakura", origin, color, fall_size, leaf_total, ground_height, 5, false, leaf_life,
                               start_delay, leaf_size);
}
