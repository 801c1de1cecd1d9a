// The random draws of the effects: all from the one shared xorshift128
// engine, so every spawned particle advances the game's sequence.
#pragma once

#include <cstdint>

#include "base/random.h"
#include "effect/ease.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::Xorshift {
// One step of the shared engine; the new w.
std::uint32_t xor128_next();
}  // namespace ostrel::Xorshift

// min + (max - min) * S / 2^64 with S built from two engine words (a, then b).
double UniformRealDraw(double min, double max);
// A value in [0, 1).
double RandomUnit();
// ostrel::random_real(0, 1) without the call (0 + 1 x f is f itself), one
// engine word: the bolts draw some for each of their points every few frames.
inline float UnitFraction() { return static_cast<float>(ostrel::game_random.next()) / 4294967296.0f; }
// a when a = b; otherwise a value in [min(a, b), max(a, b)).
double RandomBetween(double a, double b);
// a turns about the vertical axis, b lifts towards it.
D3DXVECTOR3 DirectionFromAngles(float a, float b);
// The angles of a random direction from two fractions: the first the
// elevation (the lift), the second the azimuth (the turn); not uniform over
// the sphere. The draws are made in place (thousands of bolt points take
// one every few frames).
inline void RandomDirectionAngles(float& turn, float& lift) {
  const float r1 = UnitFraction();
  const float r2 = UnitFraction();
  const float two_pi = static_cast<float>(2 * kEffectPi);
  turn = two_pi * r2;
  lift = two_pi * r1;
}
// A direction at RandomDirectionAngles, worked out in DirectionFromAngles.
inline D3DXVECTOR3 RandomDirection() {
  float turn, lift;
  RandomDirectionAngles(turn, lift);
  return DirectionFromAngles(turn, lift);
}
// DirectionFromAngles for count angle pairs (a[i], b[i]) at once: thousands
// of bolt points take a fresh direction every few frames. The sines and
// cosines are worked out in double precision, two angles at a time, and
// rounded to floats, so each is the nearest float to the true value but in
// the rarest cases (the C library's float sine is a place off in about one
// case in a hundred, so a direction can differ from DirectionFromAngles's
// in its last places). Angles of 65536 or more, and NaN, take
// DirectionFromAngles itself, as every angle does on a processor without
// SSE2.
void DirectionsFromAngles(const float* a, const float* b, int count, D3DXVECTOR3* out);
D3DXVECTOR3 RandomHorizontalDirection();
