#include "effect/effect_random.h"

#include <cmath>

#include "base/random.h"
#include "effect/ease.h"

namespace ostrel::Xorshift {
std::uint32_t xor128_next() { return game_random.next(); }
}  // namespace ostrel::Xorshift

double UniformRealDraw(double min, double max) {
  const std::uint32_t a = ostrel::Xorshift::xor128_next();
  const std::uint32_t b = ostrel::Xorshift::xor128_next();
  const double s = static_cast<double>(a) + static_cast<double>(b) * 4294967296.0;
  return min + (max - min) * (s / 18446744073709551616.0);
}

// Doubles are 53-bit here already, so the draws need no precision switch.
double RandomUnit() { return UniformRealDraw(0.0, 1.0); }

double RandomBetween(double a, double b) {
  if (a == b) return a;
  return a < b ? UniformRealDraw(a, b) : UniformRealDraw(b, a);
}

D3DXVECTOR3 DirectionFromAngles(float a, float b) {
  return D3DXVECTOR3(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
}

D3DXVECTOR3 RandomHorizontalDirection() {
  const float r = UnitFraction();
  const float theta = static_cast<float>(2 * kEffectPi) * r;
  return D3DXVECTOR3(std::cos(theta), 0.0f, std::sin(theta));
}
