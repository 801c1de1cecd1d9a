// What one unit's turn advance changed: the results that the unit classes'
// advance operation returns and the order building turns into presentation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::battle::unit {

class lower_t;

struct advance_conditions_result_t {
  virtual ~advance_conditions_result_t() = default;

  // Whether the condition list changed; its ids before the advance (sorted),
  // filled only then.
  bool changed = false;
  std::vector<std::int32_t> previous;
};

// The player's advance also moves the world's timed state flags and the
// traps that count down.
struct advance_conditions_result_ex : advance_conditions_result_t {
  // At least one timed state flag ran out; the flag bits of every timed
  // entry when the first one did.
  bool flags_changed = false;
  std::uint32_t previous_flags = 0;
  bool reserved = false;
  // Traps whose countdown ended (taken off the floor-object index) and traps
  // still counting.
  bool removals = false;
  std::vector<std::shared_ptr<lower_t>> removed_traps;
  std::vector<std::shared_ptr<lower_t>> ticking_traps;
};

}  // namespace ostrel::battle::unit
