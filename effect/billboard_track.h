// Property tracks: an interpolator, its user word and two values A and B of
// the property's width (1 to 4 floats). Every update writes the interpolator's
// result into the property's current value.
#pragma once

#include <cstdint>

#include "effect/ease.h"

// The user word: a curve for most interpolators, an integer seed for the
// throw tracks. Pointers no longer fit 32 bits, so both have their own field.
struct TrackUserWord {
  EaseFunc curve = nullptr;
  std::int32_t seed = 0;
};

// (current value out, base value, time, duration, user word, A, B) -> whether
// the track still runs.
using TrackInterpolator = bool (*)(float* out, const float* base, double time, double duration,
                                   const TrackUserWord& user, const float* a, const float* b);

struct BillboardTrack {
  TrackInterpolator interpolator = nullptr;  // null: the do-nothing default
  TrackUserWord user;
  float a[4] = {0, 0, 0, 0};
  float b[4] = {0, 0, 0, 0};

  // Runs the track; a track without an interpolator does nothing and runs on.
  bool Evaluate(float* out, const float* base, double time, double duration) const {
    return interpolator ? interpolator(out, base, time, duration, user, a, b) : true;
  }
};

bool TrackHold(float* out, const float* base, double time, double duration, const TrackUserWord& user,
               const float* a, const float* b);  // does nothing, runs on
bool VelocityFloat4(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool ArcVec3(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool JumpVec3(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool PopScaleVec2(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool HopVec3(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool OrbitVec3(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool ThrowVec3(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool ThrowVec3Short(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool ThrowScale(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool ThrowScaleShort(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
// The quadratic Bezier from the base through the control point A to the end
// point B at the eased age f: S + 2 (A - S) f + (B - 2A + S) f^2; it passes
// near, not through, A. It always runs.
bool TrackBezier(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
// Toward A, reached within the fraction B.x of the life and held from then
// on: base + (A - base) min(1, ease(time / (B.x duration))), both
// components. A fraction of 0 or less (or a life of 0) is there at once. It
// always runs.
bool TrackTowardWithin(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
// The one-float form (a rotation): toward A.x within the fraction B.x of the
// life, then held; a fraction of 0 or less (or a life of 0) is there at
// once. It always runs.
bool TrackTowardWithinFloat(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
// Two stages of a two-float value (a size): toward A over the fraction B.x of
// the life, then from A toward (B.y, B.y) over the rest, both eased alike.
// A first stage of no length starts at A; a second of no length is at
// (B.y, B.y). It always runs.
bool TrackTwoStage(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);

namespace track_detail {

// u = time / duration; a zero duration counts as finished rather than NaN.
inline double Fraction(double time, double duration) {
  if (duration == 0.0) return 1.0;
  return time / duration;
}

inline void Lerp(int n, float* out, const float* base, const float* a, double c) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(base[i] + (a[i] - base[i]) * c);
}

inline void Velocity(int n, float* out, const float* base, const float* a, double k) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(base[i] + a[i] * k);
}

// From the base toward A over the life, n components, eased.
template <int n>
bool LerpTrack(float* out, const float* base, double time, double duration, const TrackUserWord& user,
               const float* a) {
  Lerp(n, out, base, a, ApplyEase(user.curve, Fraction(time, duration)));
  return true;
}

// From the base at the speed A, n components, the age eased.
template <int n>
bool VelocityTrack(float* out, const float* base, double time, const TrackUserWord& user, const float* a) {
  Velocity(n, out, base, a, ApplyEase(user.curve, time));
  return true;
}

}  // namespace track_detail

// The interpolators most pieces run are defined here, so that a caller that
// names them (RunTrack) runs them in place.
inline bool LerpFloat(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                      const float* a, const float*) {
  return track_detail::LerpTrack<1>(out, base, time, duration, user, a);
}

inline bool VelocityFloat(float* out, const float* base, double time, double, const TrackUserWord& user,
                          const float* a, const float*) {
  return track_detail::VelocityTrack<1>(out, base, time, user, a);
}

inline bool FadeInOut(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                      const float* a, const float* b) {
  const double u = track_detail::Fraction(time, duration);
  double v;
  if (u < a[0]) {
    v = u / a[0];
  } else if (u < b[0]) {
    v = 1.0;
  } else {
    // A fade-out that starts at the very end has no extent: it is over.
    v = (b[0] >= 1.0f) ? 0.0 : (1.0 - u) / (1.0 - b[0]);
  }
  out[0] = static_cast<float>(base[0] * ApplyEase(user.curve, v));
  return true;
}

inline bool LerpVec2(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                     const float* a, const float*) {
  return track_detail::LerpTrack<2>(out, base, time, duration, user, a);
}

inline bool LerpVec3(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                     const float* a, const float*) {
  return track_detail::LerpTrack<3>(out, base, time, duration, user, a);
}

inline bool BallisticVec3(float* out, const float* base, double time, double, const TrackUserWord& user,
                          const float* a, const float* b) {
  const double k = ApplyEase(user.curve, time);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(base[i] + a[i] * k + b[i] * 0.5 * k * k);
  return true;
}

inline bool VelocityVec3(float* out, const float* base, double time, double, const TrackUserWord& user,
                         const float* a, const float*) {
  return track_detail::VelocityTrack<3>(out, base, time, user, a);
}

inline bool LerpFloat4(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                       const float* a, const float*) {
  return track_detail::LerpTrack<4>(out, base, time, duration, user, a);
}

// Runs the track as Evaluate does, with the interpolators listed run in place
// when the track has one of them: the common ones of a property, where tens
// of thousands of pieces run their tracks every frame.
template <TrackInterpolator... kInPlace>
bool RunTrack(const BillboardTrack& t, float* out, const float* base, double time, double duration) {
  if (!t.interpolator) return true;
  bool runs = true;
  const bool in_place =
      ((t.interpolator == kInPlace && (runs = kInPlace(out, base, time, duration, t.user, t.a, t.b), true)) || ...);
  return in_place ? runs : t.interpolator(out, base, time, duration, t.user, t.a, t.b);
}
