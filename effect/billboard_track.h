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
bool LerpFloat(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool VelocityFloat(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool FadeInOut(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool LerpVec2(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool LerpVec3(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool BallisticVec3(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool VelocityVec3(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
bool LerpFloat4(float*, const float*, double, double, const TrackUserWord&, const float*, const float*);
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
