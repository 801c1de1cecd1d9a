// What the game asks of the input record besides its keys and buttons: the
// mouse buttons that hold the input (the click waits and the key
// configuration's pad tests) and the pad's two-bit bank state (the shortcut
// banks). One class reached
// through input_state(); its own bodies answer nothing held, start-up
// installs the one that reads the program's input record (make_input_state)
// and tests install doubles.
#pragma once

#include <cstdint>
#include <memory>

#include "base/installed.h"

namespace ostrel::input_info {

class input_state_t {
 public:
  virtual ~input_state_t() = default;
  // Bit 0 while a mouse button holds the input, bit 1 while the XInput
  // pad's right trigger is held (bit 17 of its button word): 0 to 3. The
  // click wait and the key configuration's pad tests count pad buttons only
  // while it is 0.
  virtual std::int32_t mouse_button_state() { return 0; }
  // The XInput pad's triggers as the shortcut banks read them: bit 0 the
  // left (bit 16 of its button word, the first bank), bit 1 the right (the
  // second); 0 without an XInput pad.
  virtual std::int32_t pad_button_state() { return 0; }
};

inline installed_t<input_state_t>& input_state_slot() {
  static installed_t<input_state_t> slot;
  return slot;
}
// The installed input state, or the one that holds nothing.
inline input_state_t& input_state() { return input_state_slot().get(); }

// The input state read from the program's input record (frame_input()).
std::shared_ptr<input_state_t> make_input_state();

}  // namespace ostrel::input_info
