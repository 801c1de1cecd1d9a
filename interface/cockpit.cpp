#include "interface/cockpit.h"

#include <algorithm>
#include <cmath>

namespace ostrel::Interface {

namespace {

// The shown integer: truncated toward zero, a NaN as none.
double shown(double value) { return std::isnan(value) ? value : std::trunc(value); }

bool same_shown(double a, double b) {
  const double x = shown(a);
  const double y = shown(b);
  return x == y || (std::isnan(x) && std::isnan(y));
}

}  // namespace

void cockpit_t::remove_valet(std::uint32_t) {}

bool follow_value_t::set(std::int32_t new_target, bool immediate) {
  target = new_target;
  if (std::isnan(current)) {
    const double before = current;
    current = target;
    moving = false;
    return !same_shown(before, current);
  }
  if (immediate) {
    current = target;
    moving = true;
    return true;
  }
  moving = static_cast<double>(target) != current;
  return false;
}

bool follow_value_t::step(double dt) {
  if (!moving) return false;
  const double d = static_cast<double>(target) - current;
  if (std::fabs(d) < 1.0) {
    current = target;
    moving = false;
    return true;
  }
  const double speed = std::pow(std::fabs(d), 0.75) * dt * 15.0;
  const double move = std::min(std::fabs(d), speed);
  const double before = current;
  current += d < 0.0 ? -move : move;
  return !same_shown(before, current);
}

}  // namespace ostrel::Interface
