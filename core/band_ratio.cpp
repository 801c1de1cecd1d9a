/*
 * Rescales a chance by band and judges the run length; testing outer bands first gives inner tests
 * their lower bound, so 0.2 becomes about 0.208 and needs n of 2.
 */
#include "core/band_ratio.h"

namespace ostrel::core {

bool band_ratio(double& p, unsigned n) {
  if (p <= 0.15) {
    p = (p - 0) / 0.15 * 0.175 + 0;
    return n >= 1;
  }
  if (p >= 0.85) {
    p = (p - 0.85) / 0.15 * 0.176 + 0.825;
    return n >= 1;
  }
  if (p <= 0.3) {
    p = (p - 0.15) / 0.15 * 0.176 + 0.149;
    return n >= 2;
  }
  if (p >= 0.7) {
    p = (p - 0.7) / 0.15 * 0.176 + 0.675;
    return n >= 2;
  }
  if (p <= 0.45) {
    p = (p - 0.3) / 0.15 * 0.176 + 0.299;
    return false;
  }
  if (p >= 0.55) {
    p = (p - 0.55) / 0.15 * 0.176 + 0.525;
    return false;
  }
  return n >= 3;
}

}  // namespace ostrel::core
