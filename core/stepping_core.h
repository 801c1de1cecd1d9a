// The scene core the battle uses: it can be put to sleep and woken again.
#pragma once

#include <memory>

#include "core/core.h"

namespace ostrel::core::stepping {

class core_t : public ostrel::core::core_t {
 public:
  using ostrel::core::core_t::core_t;
  ~core_t() override;

  // Called when the scene is switched on: takes the mouse back, ignores the
  // click that woke it, and makes the first positive step a zero one.
  virtual void activate();
  virtual void on_sleep() {}

  std::shared_ptr<void> held;
};

}  // namespace ostrel::core::stepping
