// What the input layer keeps program-wide beside each core's input record,
// before that part of it exists: the modifiers (the debug modifier, the pad's
// shortcut banks), the cursor options (the mouse-control option, the drag
// record and its drag list), the cursor's capture flag and its pending
// directions. One class whose bodies are neutral (no modifier held, no mouse
// control, no capture, no drag; clearing does nothing), reached through
// input_layer(). The input layer derives it when it lands; no caller changes.
#pragma once

#include <cstdint>

#include "base/installed.h"

namespace ostrel::input_info {

class input_layer_t {
 public:
  virtual ~input_layer_t() = default;

  // ---- modifiers ----
  // The Apps key is held and the debug entry allows it.
  virtual bool debug_modifier_held() { return false; }
  // 0 when no shortcut-bank modifier is held on the selected pad, 1 or 2
  // for the two banks (3 when both are).
  virtual std::int32_t pad_modifier_state() { return 0; }

  // ---- the cursor options ----
  // The option that lets the mouse turn and steer the player.
  virtual bool mouse_control() { return false; }
  // The drag record holds a drag (an owner and an index not negative).
  virtual bool cursor_drag_held() { return false; }
  // Empties the drag record (indices -1, value 0, times -1).
  virtual void cancel_cursor_drag() {}
  // Empties the program-wide drag list.
  virtual void clear_drag_list() {}

  // ---- the cursor record ----
  // The cursor record holds a capture.
  virtual bool mouse_captured() { return false; }
  // Drops the directions the cursor record has pending.
  virtual void clear_pending_directions() {}
};

inline installed_t<input_layer_t>& input_layer_slot() {
  static installed_t<input_layer_t> slot;
  return slot;
}
// The installed input layer, or the neutral one.
inline input_layer_t& input_layer() { return input_layer_slot().get(); }

}  // namespace ostrel::input_info
