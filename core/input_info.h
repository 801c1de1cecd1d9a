// The per-core input record: the core's own view of the mouse, refreshed
// lazily, and the counters the core's inputter nodes compare.
#pragma once

#include <cstdint>
#include <limits>

namespace ostrel::input_info {

class input_inf_t {
 public:
  // The mouse in client coordinates plus 0.5; read() refreshes it once after
  // each update of its record.
  class cursor_t {
   public:
    explicit cursor_t(input_inf_t* owner) : owner(owner) {}
    void read_if_needed() {
      if (wanted != done) {
        done = wanted;
        update();
      }
    }
    void update();

    float x = std::numeric_limits<float>::quiet_NaN();
    float y = std::numeric_limits<float>::quiet_NaN();
    bool inside = false;
    std::int32_t wanted = 1;
    std::int32_t done = 0;
    input_inf_t* owner;
  };

  input_inf_t() = default;
  input_inf_t(const input_inf_t&) = delete;
  input_inf_t& operator=(const input_inf_t&) = delete;

  // Once per core update, before the inputter pass.
  void update();

  cursor_t cursor{this};
  std::uint32_t update_counter = 1;
  std::uint32_t cursor_changes = 1;
};

}  // namespace ostrel::input_info
