// A strict weak order on doubles for ordered keys such as the time marks of
// a presentation: ordinary values compare by value (so -0 and +0 are one
// key), and every NaN is one key that sorts after +infinity. The plain `<`
// is no order once a NaN is among the keys, and a map would misbehave.
#pragma once

#include <cmath>

namespace ostrel {

struct double_order_t {
  bool operator()(double a, double b) const noexcept {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  }
};

}  // namespace ostrel
