/*
 * Computes the value of a billboard's track at a given time from its base value and the parameters
 * a and b, writing it to out and keeping no state between calls. What a and b hold differs by
 * function: an end point, an offset, a control point, angles or fractions of the duration. The
 * result tells whether the track goes on. The throw's path and scale come in matching pairs that
 * share their phase bounds, so that movement and size change phase together.
 */
#include "effect/billboard_track.h"

#include <algorithm>
#include <cmath>

namespace {

using track_detail::Fraction;
using track_detail::Lerp;

double bezier(double p0, double p1, double p2, double s) {
  const double r = 1.0 - s;
  return r * r * p0 + 2 * r * s * p1 + s * s * p2;
}

}  // namespace

// Writes nothing, so the current value stays as it was last set while the track goes on running.
bool TrackHold(float*, const float*, double, double, const TrackUserWord&, const float*, const float*) {
  return true;
}

bool VelocityFloat4(float* out, const float* base, double time, double, const TrackUserWord& user,
                    const float* a, const float*) {
  return track_detail::VelocityTrack<4>(out, base, time, user, a);
}

// Two quadratic curves that meet at m, the midpoint between base and a shifted by b. Their control
// points lie q to either side of m, so the path passes through it without a kink. With base 0, a 8
// and b 3, m is 7, the control points are 5 and 9, and a quarter of the way gives 4.25.
bool ArcVec3(float* out, const float* base, double time, double duration, const TrackUserWord&, const float* a,
             const float* b) {
  const double u = Fraction(time, duration);
  for (int i = 0; i < 3; ++i) {
    const double m = (base[i] + a[i]) / 2.0 + b[i];
    const double q = (a[i] - base[i]) / 4.0;
    out[i] = static_cast<float>(u < 0.5 ? bezier(base[i], m - q, m, 2 * u) : bezier(m, m + q, a[i], 2 * u - 1));
  }
  // The track ends once the height is no longer above zero, so a base height of 0 ends it at time
  // 0.
  return out[1] > 0.0f;
}

// The quadratic curve of bezier above, multiplied out: a is the control point and b the end,
// reached when f is 1.
bool TrackBezier(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                 const float* a, const float* b) {
  const double f = ApplyEase(user.curve, Fraction(time, duration));
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(base[i] + 2 * (a[i] - base[i]) * f + (b[i] - 2.0 * a[i] + base[i]) * f * f);
  return true;
}

// Reaches a after the fraction b[0] of the duration and stays there: 0.25 of a duration of 2 is a
// time of 0.5. A span of zero or less goes straight to a.
bool TrackTowardWithin(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                       const float* a, const float* b) {
  const double span = static_cast<double>(b[0]) * duration;
  const double c = span > 0 ? std::min(1.0, ApplyEase(user.curve, time / span)) : 1.0;
  Lerp(2, out, base, a, c);
  return true;
}

// Two hops, the second half as high as the first. Here a is an offset from base, not an end point:
// the first hop covers 0.7 of it and the second the remaining 0.3, as 0.6 * 0.5 + 0.7 is 1.
bool JumpVec3(float* out, const float* base, double time, double duration, const TrackUserWord& user,
              const float* a, const float*) {
  const double c = ApplyEase(user.curve, Fraction(time, duration));
  if (c < 0.5) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(base[i] + a[i] * (1.4 * c));
    // Replaces the height the loop wrote: the sine is back at zero when c is 0.5, where the second
    // hop takes over.
    out[1] = static_cast<float>(base[1] + std::sin(2 * c * kEffectPi) * a[1]);
  } else {
    const double c2 = c - 0.5;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(base[i] + a[i] * (0.6 * c2 + 0.7));
    out[1] = static_cast<float>(base[1] + std::sin(2 * c2 * kEffectPi) * a[1] * 0.5);
  }
  return true;
}

// Both sides grow to full size by 0.3 of the duration. Until 0.6 the width also closes to nothing
// four times, once per hump of the sine, and then stays open.
bool PopScaleVec2(float* out, const float*, double time, double duration, const TrackUserWord&, const float* a,
                  const float*) {
  const double u = Fraction(time, duration);
  const double g = std::min(1.0, 3.3333333333333335 * u);
  const double pulse = std::fabs(std::sin(std::min(1.0, 1.6666666666666667 * u) * 4 * kEffectPi));
  out[0] = static_cast<float>(a[0] * g * (1.0 - pulse));
  out[1] = static_cast<float>(a[1] * g);
  return true;
}

// A single arch: x and z end at a, but a[1] is the height of the peak halfway, and y comes back
// down to base.
bool HopVec3(float* out, const float* base, double time, double duration, const TrackUserWord&, const float* a,
             const float*) {
  const double u = Fraction(time, duration);
  out[0] = static_cast<float>(base[0] + (a[0] - base[0]) * u);
  out[2] = static_cast<float>(base[2] + (a[2] - base[2]) * u);
  out[1] = static_cast<float>(base[1] + std::fabs(std::sin(u * kEffectPi)) * (a[1] - base[1]));
  return true;
}

// Circles the centre base, with a and b holding yaw, pitch and radius at the start and end. Angles
// are in radians; zero yaw and pitch point along x.
bool OrbitVec3(float* out, const float* base, double time, double duration, const TrackUserWord& user,
               const float* a, const float* b) {
  const double c = ApplyEase(user.curve, Fraction(time, duration));
  const double yaw = a[0] + (b[0] - a[0]) * c;
  const double pitch = a[1] + (b[1] - a[1]) * c;
  const double r = a[2] + (b[2] - a[2]) * c;
  out[0] = static_cast<float>(base[0] + std::cos(yaw) * std::cos(pitch) * r);
  out[1] = static_cast<float>(base[1] + std::sin(pitch) * r);
  out[2] = static_cast<float>(base[2] + std::sin(yaw) * std::cos(pitch) * r);
  return true;
}

namespace {

// The throw's rise, flight and rest; the short throw never rests (its flight
// end is infinite).
void throw_path(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                const float* a, const float* b, double rise_end, double flight_end, double flight_span) {
  const double u = Fraction(time, duration);
  // The time that drives the sway below. It is held at the rise's end during the rise and at the
  // flight's end during the rest, so the sway stands still there and joins the flight without a
  // jump.
  double tau;
  if (u < rise_end) {
    // Fast at first and slowing towards a: a quarter of the rise already covers half the way.
    const double k = std::sqrt(u / rise_end);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(base[i] + (a[i] - base[i]) * k);
    tau = rise_end * duration;
  } else if (u < flight_end) {
    const double k = std::pow((u - rise_end) / flight_span, 1.5);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(a[i] + (b[i] - a[i]) * k);
    tau = time;
  } else {
    for (int i = 0; i < 3; ++i) out[i] = b[i];
    tau = flight_end * duration;
  }
  // Added in every phase, so x may be up to 0.3 away from base at the start and from b at rest.
  // The seed shifts the phase, so throws with different seeds need not sway in step.
  out[0] = static_cast<float>(out[0] + 0.3 * std::sin((user.seed / 100.0 + tau) * 4));
}

// The size swings between base and a by the absolute sine of an angle. The angle stays at b[0]
// during the rise and gains b[1] radians over the flight; from b[0] of 0, a b[1] of two pi gives
// two swells. At rest the size is base again.
void throw_scale(float* out, const float* base, double time, double duration, const float* a, const float* b,
                 double rise_end, double flight_end, double flight_span) {
  const double u = Fraction(time, duration);
  double d;
  if (u < rise_end) {
    d = b[0];
  } else if (u < flight_end) {
    d = b[0] + b[1] * (u - rise_end) / flight_span;
  } else {
    out[0] = base[0];
    out[1] = base[1];
    return;
  }
  const double s = std::fabs(std::sin(d));
  for (int i = 0; i < 2; ++i) out[i] = static_cast<float>(base[i] + (a[i] - base[i]) * s);
}

}  // namespace

bool ThrowVec3(float* out, const float* base, double time, double duration, const TrackUserWord& user,
               const float* a, const float* b) {
  // The last number must equal the flight's end minus the rise's end, 0.6 - 0.15, for the flight
  // to arrive exactly at b.
  throw_path(out, base, time, duration, user, a, b, 0.15, 0.6, 0.45);
  return true;
}

bool ThrowVec3Short(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                    const float* a, const float* b) {
  // With no rest the flight runs to the end of the duration, so its span is 1 - 0.25.
  throw_path(out, base, time, duration, user, a, b, 0.25, HUGE_VAL, 0.75);
  return true;
}

bool ThrowScale(float* out, const float* base, double time, double duration, const TrackUserWord&,
                const float* a, const float* b) {
  throw_scale(out, base, time, duration, a, b, 0.15, 0.6, 0.45);
  return true;
}

bool ThrowScaleShort(float* out, const float* base, double time, double duration, const TrackUserWord&,
                     const float* a, const float* b) {
  throw_scale(out, base, time, duration, a, b, 0.25, HUGE_VAL, 0.75);
  return true;
}

bool TrackTowardWithinFloat(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                            const float* a, const float* b) {
  const double span = static_cast<double>(b[0]) * duration;
  // The time is capped before the ease as well, so the curve is not asked for values past 1.
  const double c = span > 0 ? std::min(1.0, ApplyEase(user.curve, std::min(1.0, time / span))) : 1.0;
  Lerp(1, out, base, a, c);
  return true;
}

// Goes from base to a during the fraction b[0] of the duration, then on to b[1] in both
// components. With b[0] 0.25 and a duration of 4, the first stage lasts 1, and time 2.5 is halfway
// through the second.
bool TrackTwoStage(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float* b) {
  const double first = static_cast<double>(b[0]) * duration;
  if (first > 0 && time < first) {
    Lerp(2, out, base, a, ApplyEase(user.curve, time / first));
    return true;
  }
  // A negative first stage counts as none, which leaves the whole duration to the second.
  const double rest = duration - std::max(0.0, first);
  const double c = rest > 0 ? ApplyEase(user.curve, (time - std::max(0.0, first)) / rest) : 1.0;
  const float end[2] = {b[1], b[1]};
  Lerp(2, out, a, end, c);
  return true;
}
