// What the game asks of the input record that the record does not answer
// yet: one class whose bodies are neutral (no mouse button holds the input),
// reached through input_state(). The input record derives it when it keeps
// the mouse buttons' state; no caller changes.
#pragma once

#include <cstdint>

#include "base/installed.h"

namespace ostrel::input_info {

class input_state_t {
 public:
  virtual ~input_state_t() = default;
  // Non-zero while the mouse buttons hold the input; the click wait and the
  // key configuration's pad tests count pad buttons only while it is 0.
  virtual std::int32_t mouse_button_state() { return 0; }
};

inline installed_t<input_state_t>& input_state_slot() {
  static installed_t<input_state_t> slot;
  return slot;
}
// The installed input state, or the neutral one.
inline input_state_t& input_state() { return input_state_slot().get(); }

}  // namespace ostrel::input_info
