#include "effect/effect_random.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The direction from its angles' sines and cosines, however worked out.
D3DXVECTOR3 direction_of(float sin_a, float cos_a, float sin_b, float cos_b) {
  return D3DXVECTOR3(cos_a * cos_b, sin_b, sin_a * cos_b);
}

}  // namespace

D3DXVECTOR3 DirectionFromAngles(float a, float b) {
  return direction_of(std::sin(a), std::cos(a), std::sin(b), std::cos(b));
}

#if defined(__SSE2__)

namespace {

// Angles below this reduce by a multiple of a quarter turn with no loss:
// the multiple has at most 17 bits, and the quarter turn's high part 33, so
// their product is exact in a double.
constexpr float kReducible = 65536.0f;
// A quarter turn as a high part of 33 bits and the rest; two over pi.
constexpr double kQuarterHigh = 0x1.921fb544p+0;
constexpr double kQuarterLow = 0x1.0b4611a626331p-34;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// The Taylor terms of sin r / r - 1 and (cos r - 1 + r^2 / 2) / r^4 over
// |r| <= pi / 4: the first terms left out are below 1e-11 and 1e-12, well
// under a float's last place.
constexpr double kSin3 = -1.0 / 6, kSin5 = 1.0 / 120, kSin7 = -1.0 / 5040, kSin9 = 1.0 / 362880,
                 kSin11 = -1.0 / 39916800;
constexpr double kCos4 = 1.0 / 24, kCos6 = -1.0 / 720, kCos8 = 1.0 / 40320, kCos10 = -1.0 / 3628800,
                 kCos12 = 1.0 / 479001600;

bool reducible(float a) { return std::fabs(a) < kReducible; }

}  // namespace

void DirectionsFromAngles(const float* a, const float* b, int count, D3DXVECTOR3* out) {
  for (int i = 0; i < count; ++i) {
    if (!reducible(a[i]) || !reducible(b[i])) {
      out[i] = DirectionFromAngles(a[i], b[i]);
      continue;
    }
    float sines[2], cosines[2];
    // Lane 0 the turn a, lane 1 the lift b.
    const __m128d x = _mm_cvtps_pd(_mm_setr_ps(a[i], b[i], 0, 0));
    const __m128i quarter = _mm_cvtpd_epi32(_mm_mul_pd(x, _mm_set1_pd(kTwoOverPi)));
    const __m128d n = _mm_cvtepi32_pd(quarter);
    const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(n, _mm_set1_pd(kQuarterHigh))),
                                 _mm_mul_pd(n, _mm_set1_pd(kQuarterLow)));
    const __m128d z = _mm_mul_pd(r, r);
    const auto term = [&z](__m128d sum, double c) { return _mm_add_pd(_mm_mul_pd(sum, z), _mm_set1_pd(c)); };
    const __m128d sin_tail = term(term(term(term(_mm_set1_pd(kSin11), kSin9), kSin7), kSin5), kSin3);
    const __m128d s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, z), sin_tail));
    const __m128d cos_tail = term(term(term(term(_mm_set1_pd(kCos12), kCos10), kCos8), kCos6), kCos4);
    const __m128d c = _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.5), z)),
                                 _mm_mul_pd(_mm_mul_pd(z, z), cos_tail));
    // The quarter turn's count, each lane's in both its halves: odd swaps
    // the sine and the cosine; bit 1 of q negates the sine, of q + 1 the cosine.
    const __m128i q = _mm_shuffle_epi32(quarter, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi64x(2);
    const __m128d swap = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(q, one), one));
    const __m128d sin_sign = _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(q, two), 62));
    const __m128d cos_sign = _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(_mm_add_epi32(q, one), two), 62));
    const __m128d sine = _mm_xor_pd(_mm_or_pd(_mm_and_pd(swap, c), _mm_andnot_pd(swap, s)), sin_sign);
    const __m128d cosine = _mm_xor_pd(_mm_or_pd(_mm_and_pd(swap, s), _mm_andnot_pd(swap, c)), cos_sign);
    _mm_storel_pi(reinterpret_cast<__m64*>(sines), _mm_cvtpd_ps(sine));
    _mm_storel_pi(reinterpret_cast<__m64*>(cosines), _mm_cvtpd_ps(cosine));
    out[i] = direction_of(sines[0], cosines[0], sines[1], cosines[1]);
  }
}

#else

// Without SSE2 the directions are the ones worked out one at a time.
void DirectionsFromAngles(const float* a, const float* b, int count, D3DXVECTOR3* out) {
  for (int i = 0; i < count; ++i) out[i] = DirectionFromAngles(a[i], b[i]);
}

#endif

D3DXVECTOR3 RandomHorizontalDirection() {
  const float r = UnitFraction();
  const float theta = static_cast<float>(2 * kEffectPi) * r;
  return D3DXVECTOR3(std::cos(theta), 0.0f, std::sin(theta));
}
