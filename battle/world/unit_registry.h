// Records of the unit registry's queries that callers keep or pass back.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_fwd.h"

namespace ostrel::battle {

// A battle result in the making: its kind (-1 none), its state, a third
// value and a flag byte, as the saved result record holds them.
struct trap_trigger_t {
  std::int32_t kind = -1;
  std::int32_t state = 0;
  std::int32_t value = 0;
  bool flag = false;
};

// The trap whose pending state won, or null, and the record it gives.
struct pending_trap_t {
  std::shared_ptr<unit::ltrap_t> trap;
  trap_trigger_t trigger;
};

}  // namespace ostrel::battle
