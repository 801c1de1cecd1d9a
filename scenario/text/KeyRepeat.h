// The key auto-repeat gate of the backlog window and the button bar, the two
// held-key tests, and the guard that keeps the script driver held while the
// camp steps on top of the scenario.
#pragma once

#include <cstdint>

namespace Script {

struct KeyRepeat {
  bool first = true;  // the next firing is the first of a press
  double remaining = 0;  // seconds until the held code fires again
  std::uint16_t lastCode = 0;

  // The code when it fires this step, else 0: a new code fires at once,
  // again once the first-repeat delay has run out, then at every repeat
  // interval; code 0 (nothing held) resets the gate.
  std::uint16_t Step(double dt, std::uint16_t code);
};

// The left arrow or keypad 4 is held; the right arrow or keypad 6.
bool IsLeftKeyDown();
bool IsRightKeyDown();

// Stands for one unit of the pending link wait while armed: the camp raises
// the count and arms a guard while it steps on top of the scenario, and the
// guard lowers it when the step is left by an exception.
class LinkWaitGuard {
 public:
  LinkWaitGuard() = default;
  ~LinkWaitGuard();
  LinkWaitGuard(const LinkWaitGuard&) = delete;
  LinkWaitGuard& operator=(const LinkWaitGuard&) = delete;

  void Arm() { armed_ = true; }
  void Disarm() { armed_ = false; }
  bool Armed() const { return armed_; }

 private:
  bool armed_ = false;
};

}  // namespace Script
