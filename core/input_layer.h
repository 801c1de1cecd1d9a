// What the input layer keeps program-wide beside each core's input record:
// the modifiers (the debug modifier, the pad's shortcut banks) and the
// cursor options (the mouse-control option, the drag record and its drag
// list). The cursor record's own capture flag and pending directions are
// the record's (input_inf_t). One class reached through input_layer(): its
// own bodies hold nothing (no modifier, no mouse control, no drag); start-up
// installs the one that reads the devices (make_input_layer) and tests
// install doubles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/installed.h"

namespace ostrel::input_info {

// The cursor's drag: who started it, what it drags and since when. A record
// holds a drag while it has an owner and its index is not negative.
struct drag_record_t {
  std::weak_ptr<void> owner;
  std::int32_t index = -1;
  std::int32_t second_index = -1;
  std::int32_t value = 0;
  double times[2] = {-1.0, -1.0};
};

// The cursor options: whether the mouse steers the player, and the drag.
struct cursor_options_t {
  // On: nothing in the program's settings turns it off.
  bool mouse_control = true;
  drag_record_t drag;
  std::vector<drag_record_t> drag_list;
};
// The program's one record; it starts over after every test.
cursor_options_t& cursor_options();

class input_layer_t {
 public:
  virtual ~input_layer_t() = default;

  // ---- modifiers ----
  // The Apps key is held and the debug panel's text part is shown.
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
};

inline installed_t<input_layer_t>& input_layer_slot() {
  static installed_t<input_layer_t> slot;
  return slot;
}
// The installed input layer, or the one that holds nothing.
inline input_layer_t& input_layer() { return input_layer_slot().get(); }

// The input layer over the program's input record, the debug panel and the
// cursor options.
std::shared_ptr<input_layer_t> make_input_layer();

}  // namespace ostrel::input_info
